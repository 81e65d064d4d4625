#pragma once

// Where the app keeps its files on this machine: the application-support folder.
//
// The setting KORVEL_APP_SUPPORT_DIR (an environment variable) names the folder directly,
// for tests and local runs. Otherwise it is the user's configuration folder
// ($XDG_CONFIG_HOME, else $HOME/.config) followed by the product's folder "KorvelVPN".
// Throws a FileSystemException when neither variable gives a folder.

#include <string>

namespace korvel::app {

inline constexpr const char* kAppSupportDirVariable = "KORVEL_APP_SUPPORT_DIR";
inline constexpr const char* kProductFolder = "KorvelVPN";

std::string appSupportFolder();

// The per-user application cache folder: $XDG_CACHE_HOME, else $HOME/.cache, followed by the
// product's folder "KorvelVPN". Throws a FileSystemException when neither variable gives a
// folder.
std::string appCacheFolder();

}  // namespace korvel::app
