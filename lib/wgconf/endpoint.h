#pragma once

// An "Endpoint" value cut into its host and port, as a peer's endpoint is written: an IPv6
// address in brackets before its port, anything else before the one ":" of its port.
//
//   splitEndpoint("198.51.100.7:51820")  -> host "198.51.100.7", port "51820"
//   splitEndpoint("[2001:db8::1]:51820") -> host "2001:db8::1",  port "51820"
//   splitEndpoint("vpn.example")         -> host "vpn.example",  no port
//   splitEndpoint("2001:db8::1")         -> host "2001:db8::1",  no port (several colons)
//   splitEndpoint("[2001:db8::1")        -> nullopt (no closing bracket)
//
// Blanks on either side of the port's colon are dropped (the tools drop every blank). The
// port is the rest of the value as written, not checked as a number; the host is never
// empty.

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvel::wgconf {

struct EndpointParts {
  std::string_view host;
  // Empty when the value names no port.
  std::string_view port;
  // Where the port begins in the value (the value's length when there is none).
  std::size_t portOffset = 0;
};

// Views into `value`, which is trimmed already (as an entry's value is).
std::optional<EndpointParts> splitEndpoint(std::string_view value);

}  // namespace korvel::wgconf
