#pragma once

// MakeEngineProject: the engine's project in a data folder: the toolkit's asset folder,
// "icudtl.dat" and the app library "libapp.so"; the default entry; no arguments yet.
//
// The data folder of the program (DataFolder): "data" beside the program, or the folder the
// environment variable KORVEL_DATA_DIR names.

#include <filesystem>

#include "platform/toolkit/engine/engine_project.h"

namespace korvel::runner {

inline constexpr const char* kToolkitAssetFolderName = "toolkit_assets";
inline constexpr const char* kIcuDataFileName = "icudtl.dat";
inline constexpr const char* kAppLibraryFileName = "libapp.so";
inline constexpr const char* kDataFolderName = "data";
inline constexpr const char* kDataFolderVariable = "KORVEL_DATA_DIR";

toolkit::engine::EngineProject MakeEngineProject(const std::filesystem::path& folder);

// `override` (the variable's value, may be null or empty) wins over <programDirectory>/data.
std::filesystem::path DataFolder(const std::filesystem::path& programDirectory, const char* override);

}  // namespace korvel::runner
