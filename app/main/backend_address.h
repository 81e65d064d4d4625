#pragma once

// BackendAddress: where the backend's hosts are reached when the process is told so. With
// KORVEL_BACKEND_ADDRESS="127.0.0.1:8443" every built-in API and website host connects to
// that address instead of what the name resolves to (the request and its certificate check
// keep the host's own name, so TLS still guards them); KORVEL_BACKEND_CA_FILE names a PEM
// file of further trusted roots (the local test backend's authority), read only by a test
// build (app/main/test_endpoints.h). Unset: names resolve as usual and only the built-in
// roots are trusted.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

inline constexpr const char* kBackendAddressVariable = "KORVEL_BACKEND_ADDRESS";
inline constexpr const char* kBackendCaFileVariable = "KORVEL_BACKEND_CA_FILE";
// A few authorities' PEM text is a few kilobytes; a larger file is not read.
inline constexpr std::size_t kBackendCaFileLimit = 256 * 1024;

struct BackendAddress {
  // "host:port" every backend host connects to; none: the name's own address.
  std::optional<std::string> address;
  // Further trusted roots, PEM text.
  std::optional<std::string> trustedPem;

  static BackendAddress fromEnvironment();

  // The connection redirections for `hosts` on port 443 ("name:443:address:port"); empty
  // without an address.
  std::vector<std::string> connectTo(const std::vector<std::string>& hosts) const;
  // Each of `hosts` with the address (without its port) it connects to; empty without an
  // address.
  std::map<std::string, std::string, std::less<>> fixedAddresses(const std::vector<std::string>& hosts) const;

  // Adds the further roots to the process's default trust store; the number added.
  int trustInDefaultContext() const;
};

}  // namespace korvel::app
