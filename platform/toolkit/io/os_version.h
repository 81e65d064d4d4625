#pragma once

// The operating system's version text, as the system itself words it ("Linux 6.1.0-18-amd64",
// on Windows "10.0 (Build 22631)"); empty when the system does not tell.

#include <string>

namespace korvel::toolkit::io {

std::string operatingSystemVersionText();

}  // namespace korvel::toolkit::io
