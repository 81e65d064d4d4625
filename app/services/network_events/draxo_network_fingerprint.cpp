/*
 * Builds a comparable text from the machine's network interfaces. read obtains a listing, from the
 * given lister or from systemInterfaces, and of turns it into text: it drops loopback and tunnel
 * adapters and tunnel addresses, shortens the rest and puts them in a fixed order. Equal networks
 * therefore give equal texts whatever order the system lists them in.
 */
#include "app/services/network_events/draxo_network_fingerprint.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/io/net/network_interfaces.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using toolkit::io::net::IpAddress;

namespace {

constexpr std::array<std::string_view, 7> kTunnelNamePrefixes{"korvel", "wintun", "utun", "tun", "tap", "ipsec", "wg"};
constexpr std::array<std::string_view, 3> kTunnelAddressPrefixes{"198.18.0.", "fd20:203:", "fd00:1414:"};
constexpr std::string_view kTunnelAddress = "10.203.0.2";

// Plain "lo" passes too, as all_of is true for an empty rest. "lo0" is a loopback, "lowpan0" is
// not.
bool isLoopbackName(std::string_view name) {
  if (!name.starts_with("lo")) return false;
  return std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
std::string joined(const T& texts, char separator) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

Task<std::optional<std::string>> readTask(DraxoNetworkFingerprint::Lister lister) {
  try {
    // Called inside the try, so a lister that throws at once, a listing that fails and one that
    // exceeds kReadBound all end as none.
    const Future<std::vector<DraxoNetworkFingerprint::Interface>> listing = lister();
    const Future<std::vector<DraxoNetworkFingerprint::Interface>> bounded =
        async::timeout(listing, DraxoNetworkFingerprint::kReadBound);
    const std::vector<DraxoNetworkFingerprint::Interface> interfaces = co_await bounded;
    co_return DraxoNetworkFingerprint::of(interfaces);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace

bool DraxoNetworkFingerprint::countsInterface(const std::string& name) {
  if (isLoopbackName(name)) return false;
  const std::string lower = text::asciiLower(name);
  return std::none_of(kTunnelNamePrefixes.begin(), kTunnelNamePrefixes.end(),
                      [&](std::string_view prefix) { return lower.starts_with(prefix); });
}

bool DraxoNetworkFingerprint::countsAddress(const IpAddress& address) {
  const std::string full = address.toString();
  if (full == kTunnelAddress) return false;
  return std::none_of(kTunnelAddressPrefixes.begin(), kTunnelAddressPrefixes.end(),
                      [&](std::string_view prefix) { return full.starts_with(prefix); });
}

std::string DraxoNetworkFingerprint::addressText(const IpAddress& address) {
  if (address.isV4()) return address.toString();
  const std::array<std::uint8_t, 16>& b = address.bytes();
  std::string out;
  for (int group = 0; group < 4; ++group) {
    char hex[8];
    // Two bytes make one group, high byte first and without leading zeros: 0x0d and 0xb8 give
    // "db8". At most four digits are written, so the buffer suffices.
    std::snprintf(hex, sizeof hex, "%x", (unsigned{b[2 * group]} << 8) | b[2 * group + 1]);
    if (group > 0) out += ':';
    out += hex;
  }
  return out;
}

std::string DraxoNetworkFingerprint::of(const std::vector<Interface>& interfaces) {
  std::map<std::string, std::set<std::string>> byName;  // distinct addresses, sorted
  for (const Interface& nic : interfaces) {
    if (!countsInterface(nic.name)) continue;
    for (const IpAddress& address : nic.addresses) {
      // The name enters the map only with an address that counts, so an interface without one
      // leaves no entry. IPv6 addresses that share their first four groups collapse into one text
      // in the set.
      if (countsAddress(address)) byName[nic.name].insert(addressText(address));
    }
  }
  std::vector<std::string> entries;
  for (const auto& [name, addresses] : byName) entries.push_back(name + "=" + joined(addresses, ','));
  // The map's order of names is not yet the order of entries, because "=" takes part in the
  // comparison: "eth0" comes before "eth0.1", but "eth0.1=" sorts before "eth0=".
  std::sort(entries.begin(), entries.end());
  return joined(entries, ';');
}

std::vector<DraxoNetworkFingerprint::Interface> DraxoNetworkFingerprint::systemInterfaces() {
  std::vector<Interface> out;
  for (toolkit::io::net::NetworkInterface& nic : toolkit::io::net::listIpv4Interfaces()) {
    out.push_back({std::move(nic.name), std::move(nic.ipv4)});
  }
  return out;
}

Future<std::optional<std::string>> DraxoNetworkFingerprint::read(Lister lister) {
  if (!lister) {
    lister = [] {
      // An exception from the system listing becomes a failed future, so the default lister
      // reports failure the way an asynchronous one does.
      try {
        return async::makeReadyFuture(systemInterfaces());
      } catch (...) {
        return async::makeFailedFuture<std::vector<Interface>>(std::current_exception());
      }
    };
  }
  return readTask(std::move(lister)).future();
}

}  // namespace korvel::app
