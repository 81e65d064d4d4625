/*
 * Decides from interface names whether another VPN's adapter is present. detect() runs detectTask,
 * which first asks whether the own tunnel is up and stops there if it is; otherwise it awaits a
 * list of names and hands it to classify, which tests them one by one with isVpnAdapterName. Both
 * sources are optional, and a failure of either is absorbed inside the task, so the caller gets an
 * answer and not an error.
 */
#include "app/services/network_events/other_vpn_detector.h"

#include <algorithm>
#include <array>

#include "lib/text/ascii_case.h"
#include "lib/text/ascii_class.h"
#include "platform/toolkit/io/net/network_interfaces.h"

namespace korvel::app {
namespace {

// Matched anywhere in a name that is already lower-cased, so a new mark must be written in lower
// case or it can never match.
constexpr std::array<std::string_view, 6> kAdapterMarks = {"wintun",  "tap-windows", "wireguard",
                                                           "openvpn", "tailscale",   "nordlynx"};

// A word character as word boundaries count them: letters, digits and the underscore.
bool isWordCharacter(char c) { return text::isAsciiAlphanumeric(c) || c == '_'; }

// "vpn" as a word of its own: "vpn", "my vpn", "vpn-home"; not "vpnclient" or "openvpn2".
bool hasStandaloneVpn(std::string_view name) {
  // Resumes one character after a rejected match, since a later "vpn" may stand free: in "openvpn
  // vpn" the match at 4 is joined to "n", the one at 8 is not, so the answer is true.
  for (std::size_t at = name.find("vpn"); at != std::string_view::npos; at = name.find("vpn", at + 1)) {
    const bool joinedBefore = at > 0 && isWordCharacter(name[at - 1]);
    const std::size_t after = at + 3;
    // A match that ends the name has after == size(), which counts as a free end and must not be
    // indexed.
    const bool joinedAfter = after < name.size() && isWordCharacter(name[after]);
    if (!joinedBefore && !joinedAfter) return true;
  }
  return false;
}

}  // namespace

bool OtherVpnDetector::isVpnAdapterName(std::string_view name) {
  const std::string lower = text::asciiLower(name);
  for (std::string_view mark : kAdapterMarks) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return hasStandaloneVpn(lower);
}

OtherVpnDetection OtherVpnDetector::classify(const std::vector<std::string>& interfaceNames) {
  for (const std::string& name : interfaceNames) {
    if (isVpnAdapterName(name)) return OtherVpnDetection::transportVpn();
  }
  return OtherVpnDetection::none();
}

OtherVpnDetector::OtherVpnDetector(Sources sources) : _sources(std::move(sources)) {}

// The task takes its own copy of the sources, so the detector may be destroyed before the future
// completes.
toolkit::async::Future<OtherVpnDetection> OtherVpnDetector::detect() const { return detectTask(_sources).future(); }

toolkit::async::Task<OtherVpnDetection> OtherVpnDetector::detectTask(Sources sources) {
  try {
    bool ownTunnel = false;
    if (sources.ownTunnelActive) {
      // Has its own try so that a failed query still goes on to the listing; the outer catch would
      // answer "none" at once.
      try {
        const toolkit::async::Future<bool> asking = sources.ownTunnelActive();
        ownTunnel = co_await asking;
      } catch (...) {
        ownTunnel = false;  // a query that fails counts as no tunnel of ours
      }
    }
    // The test drive's own adapter is not another VPN.
    if (ownTunnel) co_return OtherVpnDetection::none();
    // A source that throws when called and one that returns a failed future both end in the outer
    // catch.
    const toolkit::async::Future<std::vector<std::string>> listing =
        sources.interfaceNames ? sources.interfaceNames() : systemInterfaceNames();
    const std::vector<std::string> names = co_await listing;
    co_return classify(names);
  } catch (...) {
    co_return OtherVpnDetection::none();
  }
}

toolkit::async::Future<std::vector<std::string>> OtherVpnDetector::systemInterfaceNames() {
  try {
    std::vector<std::string> names;
    for (toolkit::io::net::InterfaceAddresses& nic : toolkit::io::net::listInterfacesWithAddresses()) {
      const bool listed = std::any_of(nic.addresses.begin(), nic.addresses.end(), [](const auto& address) {
        return !address.isLoopback() && !address.isLinkLocal();
      });
      if (listed) names.push_back(std::move(nic.name));
    }
    return toolkit::async::makeReadyFuture(std::move(names));
  } catch (...) {
    // Hands the error over in the future, so callers see it when they await and not at the call.
    return toolkit::async::makeFailedFuture<std::vector<std::string>>(std::current_exception());
  }
}

}  // namespace korvel::app
