#pragma once

// The app's fonts, loaded once at the entry from the font files in the program's asset
// folder: the app's typeface (every .ttf under "fonts/raleway") and the icon font
// ("fonts/material-icons/MaterialIcons-Regular.ttf"). The registry becomes the one text
// painters use; characters the typeface lacks fall back to the system's Noto families for
// Arabic and CJK and to its colour emoji font.
//
//   _fonts = loadAppFonts(context.assetsPath());
//
// Whatever is missing is logged as a line that begins with kFontFallbackLine.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ui/painting/font_registry.h"

namespace korvel::app {

inline constexpr const char* kAppFontFolder = "fonts/raleway";
inline constexpr const char* kIconFontAsset = "fonts/material-icons/MaterialIcons-Regular.ttf";
inline constexpr const char* kFontFallbackLine = "font fallback: ";
// The colour emoji families tried for emoji, in order: Linux's, then Windows' own.
inline const std::vector<std::string>& emojiFamilies() {
  static const std::vector<std::string> families = {"Noto Color Emoji", "Segoe UI Emoji"};
  return families;
}

// The registry's settings for an asset folder (what loadAppFonts uses).
toolkit::ui::FontRegistryConfig appFontConfig(const std::filesystem::path& assetsPath);

// Loads the fonts, makes the registry the current one, logs what fell back, and answers it.
std::shared_ptr<const toolkit::ui::FontRegistry> loadAppFonts(const std::filesystem::path& assetsPath);

}  // namespace korvel::app
