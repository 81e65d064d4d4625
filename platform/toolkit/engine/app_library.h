#pragma once

// Loading the app library and finding its entry.
//
//   AppLibraryLoad load = loadAppEntry(project.appLibraryPath, "korvel_app_entry");
//   if (!load.entry) log(load.error);
//
// The library is opened with RTLD_NOW | RTLD_LOCAL (every symbol resolved now, none leaking
// into the global namespace) and never closed: code and statics of the app may still be
// named by objects that outlive the engine, and unloading them would turn those into
// dangling pointers.

#include <filesystem>
#include <string>

#include "platform/toolkit/engine/app_entry.h"

namespace korvel::toolkit::engine {

struct AppLibraryLoad {
  AppEntry entry = nullptr;  // null on failure
  std::string error;         // why, for the log
};

AppLibraryLoad loadAppEntry(const std::filesystem::path& library, const std::string& symbol);

}  // namespace korvel::toolkit::engine
