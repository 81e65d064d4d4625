/*
 * Checks a profile's device ID and free-plan fields, and derives its limits from the routing plan
 * and required features. validFreeProfile tests the policy's own values first and compares them
 * with the routing plan last, so freePlanMatches runs only with a non-empty domain list.
 */
#include "native/draxo/core/profile/profile.h"

#include <algorithm>
#include <set>

#include "lib/crypto/hex.h"
#include "lib/crypto/uuid.h"

namespace korvel::core::draxo {
namespace {

constexpr std::size_t kDeviceIDLength = 32;
constexpr std::size_t kMaxRulesVersionBytes = 128;
constexpr std::size_t kMaxFreeDomains = 2000;
constexpr std::int64_t kFreeRateKbps = 10000;
constexpr std::int64_t kFreeMaxLocations = 2;
constexpr std::string_view kDirect = "direct";

bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// A lower-case UUID in the 8-4-4-4-12 form.
bool validFreeSessionID(std::string_view id) {
  return crypto::isUuidText(id) && std::none_of(id.begin(), id.end(), isUpperLetter);
}

// Two upper-case letters.
bool validFreeCountry(std::string_view code) {
  return code.size() == 2 && std::all_of(code.begin(), code.end(), isUpperLetter);
}

bool distinctCityIDs(const std::vector<std::int64_t>& ids) {
  std::set<std::int64_t> seen;
  for (const std::int64_t id : ids) {
    // insert gives false for an ID already seen, so {3, 3} fails, as does {0}. An empty list
    // passes here; the caller refuses it itself.
    if (id < 1 || !seen.insert(id).second) return false;
  }
  return true;
}

// The plan a free profile must carry: everything else goes through the tunnel, and the
// first rule sends exactly the policy's domains, in the policy's order, directly out.
bool freePlanMatches(const split::Plan& plan, const FreeProfilePolicy& policy) {
  // The emptiness test must come before front(), which is undefined on an empty list.
  if (plan.Others == kDirect || plan.Rules.empty()) return false;
  const split::Route& first = plan.Rules.front();
  return first.Destination == kDirect && first.Networks.empty() && first.Domains == policy.Domains;
}

}  // namespace

bool validDeviceID(std::string_view id) {
  return crypto::isLowerHex(id, kDeviceIDLength);
}

bool validFreeProfile(const Profile& profile) {
  // Without a type the profile passes only if it carries neither a free session ID nor a free
  // policy.
  if (profile.ProfileType.empty()) return profile.FreeSessionID.empty() && !profile.FreePolicy;
  if (profile.ProfileType != kFreeProfileType || !validFreeSessionID(profile.FreeSessionID)) return false;
  if (!profile.FreePolicy) return false;
  const FreeProfilePolicy& policy = *profile.FreePolicy;
  if (!policy.Mandatory || policy.RateKbps != kFreeRateKbps || policy.MaxLocations != kFreeMaxLocations ||
      !validFreeCountry(policy.CountryCode)) {
    return false;
  }
  if (policy.RulesVersion.empty() || policy.RulesVersion.size() > kMaxRulesVersionBytes) return false;
  if (policy.Domains.empty() || policy.Domains.size() > kMaxFreeDomains) return false;
  if (policy.SelectedCityIDs.empty() || policy.SelectedCityIDs.size() > 2 || !distinctCityIDs(policy.SelectedCityIDs)) {
    return false;
  }
  // The default exit is the last city selected: for {4, 9} it must be 9. back() relies on the
  // emptiness check above.
  if (policy.DefaultExitCityID != policy.SelectedCityIDs.back()) return false;
  return profile.Routing && freePlanMatches(*profile.Routing, policy);
}

bool Profile::IPv6Egress() const { return contains(RequiredFeatures, kFeatureIPv6); }

draxo::Limits Profile::Limits() const {
  draxo::Limits limits = DefaultLimits();
  if (Routing) limits.RoutingRevision = Routing->Revision;
  // The feature leaves both lists together, so the limits never require IPv6 without offering it.
  if (!IPv6Egress()) {
    std::erase(limits.Features, kFeatureIPv6);
    std::erase(limits.RequiredFeatures, kFeatureIPv6);
  }
  return limits;
}

}  // namespace korvel::core::draxo
