#pragma once

// The block rules of a split plan: the domains and networks of every rule whose destination
// is "block", and the service's own destinations, which no rule may block: its registrable
// domains, a setting of the build, and its backend's networks, which each start brings
// (protected_networks.h).
//
//   auto index = splitBlockIndex::fromPlan(plan);   // rule: *.ads.example -> "block"
//   index.pattern("x.y.ads.example.", {});           // "ads.example"
//   splitProtected("api.korvelvpn.com", {});          // true

#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/ip_prefix.h"
#include "native/draxo/core/split/plan.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::split {

// The service's own registrable domains: never blocked.
inline constexpr std::array<std::string_view, 3> kSplitProtectedDomains = {"korvelvpn.com", "korvelvpn.net",
                                                                           "korvel-cdn.net"};

// The host (case and one trailing dot ignored) is a protected domain or below one, or the
// address lies in the backend's networks (splitProtectedNetwork).
bool splitProtected(std::string_view host, const std::optional<netstack::IpAddress>& address);

// A company device: a 32-character id that begins, in any case, with "c0b0c0b0".
bool splitCompanyDevice(std::string_view deviceId);

class splitBlockIndex {
 public:
  // Every domain NormalizeDomain accepts and every network that parses (masked) of the
  // rules sent to "block"; entries that fail are skipped.
  static splitBlockIndex fromPlan(const Plan& plan);

  bool empty() const { return _domains.empty() && _prefixes.empty(); }

  // The rule text a refusal is logged under: the nearest blocked domain of the host, else
  // the longest blocked prefix holding the address (the earlier on a tie), else the host.
  std::string pattern(std::string_view host, const std::optional<netstack::IpAddress>& address) const;

 private:
  std::set<std::string, std::less<>> _domains;
  std::vector<netstack::IpPrefix> _prefixes;
};

}  // namespace korvel::core::split
