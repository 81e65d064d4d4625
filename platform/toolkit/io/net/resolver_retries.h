#pragma once

// How long the C library waits for a name server and how often it asks, as it reads them:
// resolv.conf's "options timeout:N attempts:N" lines, then the RES_OPTIONS variable's, the
// last of each winning; 5 s and 2 attempts by default, at most 30 s and 5 attempts. c-ares
// reads the configuration's other options itself but not these two.
//
//   ResolverRetries r = resolverRetries(resolvConfText, std::getenv("RES_OPTIONS"));

#include <chrono>
#include <string_view>

namespace korvel::toolkit::io::net {

struct ResolverRetries {
  std::chrono::milliseconds timeout = std::chrono::seconds(5);
  int attempts = 2;
  friend bool operator==(const ResolverRetries&, const ResolverRetries&) = default;
};

// resOptions: the RES_OPTIONS variable, or null.
ResolverRetries resolverRetries(std::string_view resolvConf, const char* resOptions);

}  // namespace korvel::toolkit::io::net
