#pragma once

// The licence of the Arabic font among the app's assets, for the licences page: the
// package "Noto Sans Arabic" with the text of the asset "fonts/noto-sans-arabic/OFL.txt",
// read only when the page asks.
//
//   registerFontLicence(context.assetsPath(), files);   // once, at the app's entry

#include <filesystem>
#include <memory>

#include "app/utils/file_system.h"

namespace korvel::app {

inline constexpr const char* kArabicFontPackage = "Noto Sans Arabic";
inline constexpr const char* kArabicFontLicenceAsset = "fonts/noto-sans-arabic/OFL.txt";

void registerFontLicence(const std::filesystem::path& assetsPath, std::shared_ptr<FileSystem> files);

}  // namespace korvel::app
