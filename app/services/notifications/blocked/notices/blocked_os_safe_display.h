#pragma once

// blockedOsSafeDisplay: whether a host or rule from the tunnel's blocked history may be put
// into a system notification as it stands. Only plain host names, addresses and address
// prefixes pass: at most 253 characters of letters, digits and ".:_/-", no "://", "..",
// "@" or leading "/", and a "/" only in an address prefix such as 203.0.113.0/24.
//
//   std::optional<std::string> host = blockedOsSafeDisplay(event.host);   // none: show nothing

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

std::optional<std::string> blockedOsSafeDisplay(std::string_view text);

}  // namespace korvel::app
