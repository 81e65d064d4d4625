#pragma once

// A path with its version folders generalised, so that a route written for an application
// that installs into versioned folders keeps matching after it updates:
//   c:\users\a\appdata\local\chatapp\app-1.0.9030\chatapp.exe
//     -> c:\users\a\appdata\local\chatapp\app-*\chatapp.exe
// A folder is a version folder when it is an optional "app-" and two to four dot-separated
// ASCII numbers; the last element (the file name) is never replaced.

#include <string>
#include <string_view>

namespace korvel::core::appowner {

std::string Versionless(std::string_view path);

}  // namespace korvel::core::appowner
