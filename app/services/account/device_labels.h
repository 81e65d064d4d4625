#pragma once

// Display names of the platforms and install channels a device link names
// ("windows" -> "Windows", "setup" -> "Installer"); a value no row names comes back
// unchanged. Compared without case.

#include <string>
#include <string_view>

namespace korvel::app {

std::string platformLabel(std::string_view platform);
std::string installLabel(std::string_view install);

}  // namespace korvel::app
