#pragma once

// The WireGuard server's host as a configuration names it: the host of the first peer's
// "Endpoint", read by the one configuration reader the app's check uses too (lib/wgconf), so
// a configuration the app let through names the same server here.
//
//   EndpointHostFromConfig("[Peer]\nEndpoint = 198.51.100.7:51820\n") == "198.51.100.7"
//   EndpointHostFromConfig("[Peer]\n  endpoint = [2001:db8::1]:51820") == "2001:db8::1"
//   EndpointHostFromConfig("[Peer]\nEndpoint = vpn.example")          == "vpn.example"
//   EndpointHostFromConfig("Endpoint = 198.51.100.7:51820")           == ""   // in no peer
//
// Empty when no peer has an endpoint with a host, and for a text past the reader's bound.

#include <string>
#include <string_view>

namespace korvel::runner::wireguard {

std::string EndpointHostFromConfig(std::string_view config);

}  // namespace korvel::runner::wireguard
