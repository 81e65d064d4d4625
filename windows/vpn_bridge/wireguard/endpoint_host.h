#pragma once

// The WireGuard server's host as a configuration names it: the value of the first
// "Endpoint" key that starts a line, without its port.
//
//   EndpointHostFromConfig("[Peer]\nEndpoint = 198.51.100.7:51820\n") == "198.51.100.7"
//   EndpointHostFromConfig("Endpoint = [2001:db8::1]:51820")           == "2001:db8::1"
//   EndpointHostFromConfig("Endpoint = vpn.example")                   == "vpn.example"
//   EndpointHostFromConfig("  Endpoint = 198.51.100.7:51820")          == ""   // not at a line start
//
// The key is matched with its exact case; blanks after "=" are skipped, the value runs to the
// end of its line and is not trimmed at its end. Empty when there is no such key or "=".

#include <string>
#include <string_view>

namespace korvel::runner::wireguard {

std::string EndpointHostFromConfig(std::string_view config);

}  // namespace korvel::runner::wireguard
