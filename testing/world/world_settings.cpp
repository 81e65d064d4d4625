/*
 * Turns the built-in defaults and the process environment into one checked WorldSettings value.
 * Each helper takes a variable's name and the field's present value as fallback, and a value it
 * can't accept ends the call with std::invalid_argument naming that variable. The fields are
 * filled one after another, and the addresses that must differ are compared last, when their final
 * values are known.
 */
#include "testing/world/world_settings.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "lib/runtime/conn_address.h"
#include "lib/text/dns_name.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::testing::world {

namespace {

// A variable set to nothing counts as unset, so the environment can replace a default but not
// blank it.
std::string text(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// An IPv4 literal, as every address of the world is one.
std::string address(const char* name, const std::string& fallback) {
  // The fallback takes the same path as a set value, so a malformed default throws too, under the
  // variable's name.
  std::string value = text(name, fallback);
  const auto parsed = runtime::parseIpLiteral(value);
  // An IPv6 literal such as "::1" is refused here as well.
  if (!parsed || !parsed->is_v4()) throw std::invalid_argument(std::string(name) + " is no IPv4 address: " + value);
  return value;
}

std::uint16_t port(const char* name, std::uint16_t fallback) {
  // The default is written out as text to share the one check: 8443 becomes "8443" and is parsed
  // back to 8443.
  const std::string value = text(name, std::to_string(fallback));
  const auto parsed = runtime::parsePort(value);
  // Port 0 would let the system choose a port on bind, and the other side could not know which.
  if (!parsed || *parsed == 0) throw std::invalid_argument(std::string(name) + " is no port: " + value);
  return *parsed;
}

// Namespace names become file names under /run/netns and /etc/netns: lower-case letters,
// digits and inner dashes only, short enough for every name made from them.
// Comma-separated lower-case DNS names of two labels or more; "-" and empty items stand for none.
std::vector<std::string> names(const char* name, std::vector<std::string> fallback) {
  // Read directly, since the fallback is a list: unset or empty returns it as it is, without
  // checking its names.
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  std::vector<std::string> out;
  for (std::string_view item : text::split(value, ',')) {
    const std::string lower = text::asciiLower(text::trim(item));
    // As an empty variable means the default, "-" is the way to ask for no names. Mixed in a list
    // it is skipped: "A.test, -, b.test" gives "a.test" and "b.test".
    if (lower.empty() || lower == "-") continue;
    if (!text::isDnsName(lower, text::DnsLetters::lowerOnly, 2)) {
      throw std::invalid_argument(std::string(name) + " holds no DNS name: " + lower);
    }
    out.push_back(lower);
  }
  return out;
}

// Comma-separated feature names of a grant: lower-case letters, digits and '_', at most 32 each.
std::vector<std::string> featureNames(const char* name, std::vector<std::string> fallback) {
  // Unlike host names, features are not lowered and "-" is no word for none: "v2, d2_hybrid" gives
  // two features, while "V2" or "-" throws.
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  std::vector<std::string> out;
  for (std::string_view item : text::split(value, ',')) {
    const std::string feature(text::trim(item));
    if (feature.empty()) continue;
    bool fine = feature.size() <= 32;
    for (char c : feature) fine = fine && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!fine) throw std::invalid_argument(std::string(name) + " holds no feature name: " + feature);
    out.push_back(feature);
  }
  return out;
}

std::string prefixOf(const char* name, const std::string& fallback) {
  std::string value = text(name, fallback);
  // The emptiness test must stay first, since front() and back() are undefined on an empty string.
  // With 24 characters the longest namespace name, the one ending in "-destination", has 36.
  bool fine = !value.empty() && value.size() <= 24 && value.front() != '-' && value.back() != '-';
  for (char c : value) fine = fine && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
  if (!fine) throw std::invalid_argument(std::string(name) + " must be 1 to 24 of a-z, 0-9 and '-': " + value);
  return value;
}

}  // namespace

// The first bad value throws, so a caller gets either complete settings or none.
WorldSettings worldSettingsFromEnvironment(const std::string& prefix) {
  WorldSettings s;
  // The caller's prefix is only the fallback: KORVEL_WORLD_PREFIX wins when both are given.
  s.prefix = prefixOf("KORVEL_WORLD_PREFIX", prefix);
  s.clientAddress = address("KORVEL_WORLD_CLIENT_ADDRESS", s.clientAddress);
  s.gatewayAddress = address("KORVEL_WORLD_GATEWAY_ADDRESS", s.gatewayAddress);
  s.nodeAddress = address("KORVEL_WORLD_NODE_ADDRESS", s.nodeAddress);
  s.nodePort = port("KORVEL_WORLD_NODE_PORT", s.nodePort);
  s.backendAddress = address("KORVEL_WORLD_BACKEND_ADDRESS", s.backendAddress);
  s.backendPort = port("KORVEL_WORLD_BACKEND_PORT", s.backendPort);
  s.providerDestinationAddress = address("KORVEL_WORLD_PROVIDER_DESTINATION_ADDRESS", s.providerDestinationAddress);
  s.destinationAddress = address("KORVEL_WORLD_DESTINATION_ADDRESS", s.destinationAddress);
  s.httpPort = port("KORVEL_WORLD_HTTP_PORT", s.httpPort);
  s.probePort = port("KORVEL_WORLD_PROBE_PORT", s.probePort);
  s.speedPointPort = port("KORVEL_SPEED_POINT_PORT", s.speedPointPort);
  s.httpsPort = port("KORVEL_WORLD_HTTPS_PORT", s.httpsPort);
  s.dnsPort = port("KORVEL_WORLD_DNS_PORT", s.dnsPort);
  s.destinationName = text("KORVEL_WORLD_DESTINATION_NAME", s.destinationName);
  // Checked as written, without the lowering the lists get: "Destination.korvel.test" throws.
  if (!text::isDnsName(s.destinationName, text::DnsLetters::lowerOnly, 2)) {
    throw std::invalid_argument("KORVEL_WORLD_DESTINATION_NAME is no lower-case DNS name of two labels or more: " +
                                s.destinationName);
  }
  s.publicProbeNames = names("KORVEL_WORLD_PUBLIC_PROBE_NAMES", s.publicProbeNames);
  s.blockedHosts = names("KORVEL_WORLD_BLOCKED_HOSTS", s.blockedHosts);
  s.draxoFeatures = featureNames("KORVEL_WORLD_DRAXO_FEATURES", s.draxoFeatures);
  s.traceCountry = text("KORVEL_WORLD_TRACE_COUNTRY", s.traceCountry);
  s.tunnelDns = address("KORVEL_WORLD_TUNNEL_DNS", s.tunnelDns);
  s.workDir = text("KORVEL_WORLD_DIR", s.workDir);
  const std::string parkAfter = text("KORVEL_WORLD_SAVER_PARK_AFTER_MS", std::to_string(s.saverParkAfterMs));
  const std::optional<std::uint64_t> parkAfterMs = text::wholeNumber(parkAfter);
  // The upper bound also keeps the narrowing to 32 bits below lossless; 0 passes.
  if (!parkAfterMs || *parkAfterMs > 3600000) {
    throw std::invalid_argument("KORVEL_WORLD_SAVER_PARK_AFTER_MS is no whole number of milliseconds up to an hour: " +
                                parkAfter);
  }
  s.saverParkAfterMs = static_cast<std::uint32_t>(*parkAfterMs);
  // The default becomes "1" or "0" so that one comparison covers both sources; "true" or "yes"
  // throws instead of counting as off.
  const std::string outside = text("KORVEL_WORLD_OUTSIDE_TUNNELS", s.outsideTunnels ? "1" : "0");
  if (outside != "0" && outside != "1") {
    throw std::invalid_argument("KORVEL_WORLD_OUTSIDE_TUNNELS is 0 or 1: " + outside);
  }
  s.outsideTunnels = outside == "1";
  const std::string freeSaved = text("KORVEL_WORLD_FREE_SAVED_CONFIG", s.freeSavedConfiguration ? "1" : "0");
  if (freeSaved != "0" && freeSaved != "1") {
    throw std::invalid_argument("KORVEL_WORLD_FREE_SAVED_CONFIG is 0 or 1: " + freeSaved);
  }
  s.freeSavedConfiguration = freeSaved == "1";
  s.nopayFlow = text("KORVEL_WORLD_NOPAY_FLOW", s.nopayFlow);
  // Case matters: "a" is refused.
  if (s.nopayFlow != "A" && s.nopayFlow != "B" && s.nopayFlow != "C") {
    throw std::invalid_argument("KORVEL_WORLD_NOPAY_FLOW is A, B or C: " + s.nopayFlow);
  }
  s.wireGuardPort = port("KORVEL_WORLD_WIREGUARD_PORT", s.wireGuardPort);
  s.openVpnAddress = address("KORVEL_WORLD_OPENVPN_ADDRESS", s.openVpnAddress);
  s.openVpnPort = port("KORVEL_WORLD_OPENVPN_PORT", s.openVpnPort);
  if (s.openVpnAddress == s.nodeAddress || s.openVpnAddress == s.backendAddress) {
    throw std::invalid_argument("the OpenVPN server must listen on an address of its own");
  }
  // Different ports don't help: the addresses themselves must differ.
  if (s.backendAddress == s.nodeAddress) {
    throw std::invalid_argument("the backend must listen on an address other than the node's");
  }
  return s;
}

}  // namespace korvel::testing::world
