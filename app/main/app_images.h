#pragma once

// The app's images, reached by the names the widgets give them ("assets/icons/launch.png":
// a path from the app's folder, whose "assets" is the app's asset folder). At the entry the
// view's image services get the bundle they are read from, and every image the app names
// is looked up once: a missing one is logged as a line that begins with kMissingAssetLine.
//
//   installAppImages(context.binding(), context.assetsPath());

#include <filesystem>
#include <string>
#include <vector>

#include "platform/toolkit/ui/painting/images/asset_bundle.h"

namespace korvel::toolkit::ui {
class WidgetsBinding;
}

namespace korvel::app {

inline constexpr const char* kMissingAssetLine = "missing asset: ";

// Every image name the app's widgets use.
const std::vector<std::string>& appImageNames();

// Where the names start: the asset folder itself when it holds the images under their names
// (the program's folder, laid out at build, has "assets/" inside it), otherwise the folder
// above it (the asset folder is the "assets" the names begin with, as app/assets in the
// source tree, or a link to it).
std::filesystem::path appImageRoot(const std::filesystem::path& assetsPath);

// Gives the binding's image services the bundle and logs every app image it lacks;
// answers the bundle.
toolkit::ui::AssetBundleRef installAppImages(toolkit::ui::WidgetsBinding& binding,
                                             const std::filesystem::path& assetsPath);

}  // namespace korvel::app
