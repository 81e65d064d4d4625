#pragma once

// zelLocalFailureCode: the local failure code a connect's detail names, for the assistant
// and the connection check: the first of the codes below that the trimmed detail equals or
// begins with followed by ":"; none otherwise.
//
//   zelLocalFailureCode("VPN_PERMISSION_DENIED: not allowed") == "VPN_PERMISSION_DENIED"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

std::optional<std::string> zelLocalFailureCode(std::string_view detail);

}  // namespace korvel::app
