/*
 * Derives what the free page needs to know from the state's fields: which exits and home countries
 * can be offered, whether the route is valid, and whether the settings still match the saved ones.
 * The readings are computed again on each call, so there is no cached result to refresh after an
 * edit. They build on one another: validExit uses locationOf, _validSettings uses validExit, and
 * _settingsSaved compares a fingerprint built from _domainList. _setProblem and update are the two
 * methods here that write state.
 */
#include "app/pages/free_tier/state/free_vpn_page_state.h"

#include <algorithm>
#include <regex>
#include <set>
#include <utility>

#include "app/services/connection/connection_state.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The controller exists from construction, since the route edits dereference it without a null
// check, even on a state that was never mounted.
FreeVpnPageState::FreeVpnPageState() : domainsController(std::make_shared<ui::TextEditingController>()) {}

FreeVpnPageState::~FreeVpnPageState() = default;

bool FreeVpnPageState::current() const {
  if (!mounted() || !scope || !scope->isCurrent()) return false;
  // An opener that supplied no test counts as agreeing.
  const CurrencyTest& opener = widget().props.isCurrent;
  return !opener || opener();
}

// The pointer refers into locations, so it must not be kept across a change of that vector.
const FreeVpnLocation* FreeVpnPageState::locationOf(std::int64_t cityId) const {
  for (const FreeVpnLocation& location : locations) {
    if (location.cityId == cityId && location.available) return &location;
  }
  return nullptr;
}

std::vector<FreeVpnLocation> FreeVpnPageState::_exits() const {
  std::vector<FreeVpnLocation> exits;
  const std::string home = domesticPolicy ? domesticPolicy->countryCode : std::string();
  for (const FreeVpnLocation& location : locations) {
    if (!location.available || location.countryCode.empty()) continue;
    if (!home.empty() && location.countryCode == home) continue;
    exits.push_back(location);
  }
  return exits;
}

std::vector<FreeDomesticPolicy> FreeVpnPageState::_directPolicies() const {
  std::vector<FreeDomesticPolicy> policies;
  if (!capabilities) return policies;
  for (const std::string& code : capabilities->directCountryCodes()) {
    if (std::optional<FreeDomesticPolicy> policy = capabilities->policyFor(code)) policies.push_back(std::move(*policy));
  }
  if (domesticPolicy) {
    const bool offered = std::any_of(policies.begin(), policies.end(), [&](const FreeDomesticPolicy& p) {
      return p.countryCode == domesticPolicy->countryCode;
    });
    if (!offered) policies.insert(policies.begin(), *domesticPolicy);
  }
  return policies;
}

bool FreeVpnPageState::validExit() const {
  if (!domesticPolicy || routeCityIds.empty()) return false;
  const FreeVpnLocation* exit = locationOf(routeCityIds.back());
  return exit != nullptr && !exit->countryCode.empty() && exit->countryCode != domesticPolicy->countryCode;
}

bool FreeVpnPageState::_validSettings() const {
  if (!domesticPolicy || routeCityIds.empty() || routeCityIds.size() > 2) return false;
  // [21, 21] has a valid exit but is refused here, because entry and exit must differ.
  if (routeCityIds.size() == 2 && routeCityIds[0] == routeCityIds[1]) return false;
  return validExit();
}

bool FreeVpnPageState::_noSeats() const { return !loading && !locations.empty() && _exits().empty(); }

std::vector<std::string> FreeVpnPageState::_domainList() const {
  // Takes a whole run of separators at once and is compiled on the first call only.
  static const std::regex kSeparators("[\\s,;]+");
  const std::string text = text::asciiLower(domainsController->text());
  std::vector<std::string> domains;
  // Submatch -1 yields the text between separators. The iterator points into text, which therefore
  // has to be a named local. Leading blanks produce an empty first piece, skipped below; repeated
  // domains are kept.
  for (std::sregex_token_iterator it(text.begin(), text.end(), kSeparators, -1), end; it != end; ++it) {
    if (it->length() > 0) domains.push_back(it->str());
  }
  return domains;
}

bool FreeVpnPageState::_citiesAsLoaded() const { return routeCityIds == loadedCityIds; }

bool FreeVpnPageState::_freeActive() const {
  const ConnectionState* connection = installedConnectionStateOrNull();
  return connection && connection->activeServiceId && connection->activeServiceId->starts_with("free:");
}

std::optional<FreeUpsell> FreeVpnPageState::_upsell() const {
  if (!capabilities || !capabilities->upsell) return std::nullopt;
  const FreeUpsell& offered = *capabilities->upsell;
  if (!offered.hasSums()) return offered;
  // A resolved upsell counts only for the offer it was computed from; after the offer changes, its
  // sums are withheld until a new one is resolved.
  if (resolvedUpsellSource == offered && resolvedUpsell) return resolvedUpsell;
  return offered.withoutSums();
}

// Uses the parsed domains rather than the typed text, so changing case or separators is no edit.
// The order of cities, rules and domains does count, and splitEnabled is not part of it.
std::string FreeVpnPageState::_settingsFingerprint() const {
  json::Json rules = json::Json::array();
  for (const json::Json& rule : splitRules) rules.push_back(rule);
  json::Json domains = json::Json::array();
  for (const std::string& domain : _domainList()) domains.push_back(domain);
  json::Json fingerprint = json::Json::object();
  fingerprint["city_ids"] = routeCityIds;
  fingerprint["country"] = domesticPolicy ? json::Json(domesticPolicy->countryCode) : json::Json(nullptr);
  fingerprint["rules"] = std::move(rules);
  fingerprint["domains"] = std::move(domains);
  return fingerprint.dump();
}

bool FreeVpnPageState::_settingsSaved() const { return savedLoaded && savedFingerprint == _settingsFingerprint(); }

void FreeVpnPageState::_setProblem(std::optional<FreeVpnError> error, std::optional<std::string> text,
                                   std::optional<std::string> permissionDetail) {
  if (!error) {
    problem.reset();
    problemText.reset();
    problemDetail.reset();
    return;
  }
  // Describing the error needs a context, so an unmounted page falls back to the error's own
  // message below.
  if (!text && mounted()) text = error->describe(capabilities, ui::Localizations::of(context()));
  problem = std::move(error);
  // Reads the message through problem, because error has just been moved from.
  problemText = text ? std::move(text) : std::optional<std::string>(problem->message);
  problemDetail = std::move(permissionDetail);
  notice.reset();
}

void FreeVpnPageState::update(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else {
    change();
  }
}

}  // namespace korvel::app
