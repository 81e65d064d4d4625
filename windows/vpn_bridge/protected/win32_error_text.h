#pragma once

// Win32ErrorText: how the bridge writes a failed Windows call's error into its messages:
// the system's message for the code, trimmed at its end, then the code in parentheses.
//
//   Win32ErrorText(5) == "Access is denied. (5)"
//   Win32ErrorText(4000000000u) == "Win32 error 4000000000"   // no system message

#include <cstdint>
#include <string>

namespace korvel::runner {

std::string Win32ErrorText(std::uint32_t code);

}  // namespace korvel::runner
