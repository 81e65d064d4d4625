#pragma once

// TrustTunnelClientConfig: what a TrustTunnel client configuration must give, read from its
// TOML text or from a "tt://" deep link: a host name, the server addresses, a user name and
// a password, none of them blank.

#include <string>
#include <vector>

namespace korvel::app {

struct TrustTunnelClientConfig {
  std::string hostname;
  std::vector<std::string> addresses;
  std::string username;
  std::string password;

  friend bool operator==(const TrustTunnelClientConfig&, const TrustTunnelClientConfig&) = default;
};

}  // namespace korvel::app
