#pragma once

// How the app shows a version with its build: "1.2.3+45" reads "1.2.3 (45)". The devices
// page, the about entry and the update tile and card all show versions this way.
//
//   versionLabel("1.4.2+310") == "1.4.2 (310)"

#include <string>
#include <string_view>

namespace korvel::app {

// A text without a "+" inside it (after its first character and before its last) stays as
// it is.
std::string versionLabel(std::string_view version);

}  // namespace korvel::app
