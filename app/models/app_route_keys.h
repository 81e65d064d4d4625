#pragma once

// Program keys: how an application route names a program on each platform. Presets travel
// between devices of different platforms through the backend, so one preset may hold keys of
// several platforms; the keys of the others are set aside and sent back untouched.
//
//   appRouteKeyFits("c:\\tools\\web.exe", AppRoutePlatform::windows);      // true
//   windowsProgramKey("C:/Apps/Tool/app-1.2.3/Tool.exe");                  // "c:\\apps\\tool\\app-*\\tool.exe"
//   appRouteKeyFitsThisDevice("/usr/bin/firefox");                         // true here
//
// Every key is 1 to 1024 bytes of UTF-8 without a comma, line feed or NUL.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::app {

enum class AppRoutePlatform { android, windows, linux, unsupported };

inline constexpr std::size_t kMaxAppRouteKeyBytes = 1024;

// windows: holds a backslash and does not begin with "/"; android: fewer than 256 characters,
// a dotted package name ("com.example.tool"); linux: "flatpak:" or "snap:" and an id of 1 to
// 255 of [A-Za-z0-9._-], else any key beginning with "/"; unsupported: none.
bool appRouteKeyFits(std::string_view key, AppRoutePlatform platform);

// The keys this device's tunnel core matches: a Windows program key, or an absolute program
// path as the Linux runner lists programs ("/usr/bin/firefox"; not the "flatpak:" or "snap:"
// forms, which name no executable).
bool appRouteKeyFitsThisDevice(std::string_view key);

// The Windows key of an executable path: "/" turned into "\", lower case, and every folder
// named like a version ("1.2", "app-1.2.3", two to four numeric parts) turned into "*" or
// "app-*", so the key survives a program's self-update into a new version folder. A key that
// holds "*" names no file.
std::string windowsProgramKey(std::string_view executablePath);

// A program key as the user reads it: the key of an absolute path from a system that writes
// paths with "/" (it begins with one backslash) in that system's own form ("\usr\bin\vim" is
// "/usr/bin/vim"); every other key as it stands. For display only: the key itself is what
// rules store and the tunnel core matches.
std::string programKeyShown(std::string_view key);

}  // namespace korvel::app
