/*
 * Keeps the page's route, home country and split rules consistent with each other. A route is one
 * exit or an entry followed by an exit, and entryCityId 0 stands for no entry.
 * applyRecommendations fills a page without a saved configuration, while applySaved takes a saved
 * one apart into route, home country, domain text and remaining rules. rulesOrNull puts text and
 * rules together again for saving, and refuses combinations the route cannot carry.
 */
#include "app/pages/free_tier/route/free_route.h"

#include <algorithm>
#include <utility>

#include "app/features/free_tier/free_exit_choice.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

bool inRoute(const FreeVpnPageState& page, std::int64_t cityId) {
  return std::find(page.routeCityIds.begin(), page.routeCityIds.end(), cityId) != page.routeCityIds.end();
}

// Accepts integers only; an id sent as the string "12" gives none and then matches no city.
std::optional<std::int64_t> cityIdOf(const json::Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  return value.get<std::int64_t>();
}

// The entry a home country starts with, among its available locations; none without one.
std::optional<std::int64_t> recommendedEntry(const FreeVpnPageState& page) {
  // Needs a home country on the page; applyRecommendations returns before the call when there is
  // none.
  const std::string& home = page.domesticPolicy->countryCode;
  std::vector<FreeVpnLocation> candidates;
  for (const FreeVpnLocation& location : page.locations) {
    if (location.available && location.countryCode == home) candidates.push_back(location);
  }
  if (candidates.empty()) return std::nullopt;
  const std::optional<std::int64_t> recommended =
      page.capabilities ? page.capabilities->recommendedEntryCityId : std::nullopt;
  if (home == "RU") {
    if (std::optional<FreeVpnLocation> ru =
            FreeVpnPage::resolvePreferredFreeRuEntry(page.locations, page.ruEntryCityMode, recommended)) {
      return ru->cityId;
    }
    return candidates.front().cityId;
  }
  // The recommended city counts only if it is among the home country's available locations;
  // otherwise the first of them is taken.
  for (const FreeVpnLocation& candidate : candidates) {
    if (recommended && candidate.cityId == *recommended) return candidate.cityId;
  }
  return candidates.front().cityId;
}

}  // namespace

bool isRuEntryCityMode(std::string_view text) {
  const std::string mode = text::trimmedAsciiLower(text);
  return std::find(FreeVpnPageState::kRuEntryModes.begin(), FreeVpnPageState::kRuEntryModes.end(), mode) !=
         FreeVpnPageState::kRuEntryModes.end();
}

std::string normalizeRuEntryCityMode(std::string_view text) {
  // Whatever the input, the result is a known mode or "auto": " Auto " gives "auto", and so does
  // an empty string.
  return isRuEntryCityMode(text) ? text::trimmedAsciiLower(text) : std::string("auto");
}

std::optional<FreeVpnLocation> FreeVpnPage::resolvePreferredFreeRuEntry(const std::vector<FreeVpnLocation>& locations,
                                                                        const std::string& mode,
                                                                        std::optional<std::int64_t> recommendedEntryCityId,
                                                                        std::optional<std::int64_t> excludeExitCityId) {
  std::vector<FreeVpnLocation> candidates;
  for (const FreeVpnLocation& location : locations) {
    if (!location.available || location.countryCode != "RU") continue;
    if (excludeExitCityId && location.cityId == *excludeExitCityId) continue;
    candidates.push_back(location);
  }
  if (candidates.empty()) return std::nullopt;
  // The location's city code: its own, which reading the locations already inferred from the
  // label where the backend sent none.
  const std::string wanted = text::trimmedAsciiLower(mode);
  // "auto" and an empty mode name no city, so they go straight on to the recommendation. So does a
  // mode whose city has no available location.
  if (!wanted.empty() && wanted != "auto") {
    for (const FreeVpnLocation& candidate : candidates) {
      if (text::trimmedAsciiLower(candidate.cityCode) == wanted) return candidate;
    }
  }
  // Searched among the candidates only, so a recommended city that is unavailable, outside Russia
  // or excluded as the exit falls through to the first candidate.
  if (recommendedEntryCityId) {
    for (const FreeVpnLocation& candidate : candidates) {
      if (candidate.cityId == *recommendedEntryCityId) return candidate;
    }
  }
  return candidates.front();
}

void applyRecommendations(FreeVpnPageState& page) {
  // A home country the user has chosen stays; only a page without one takes the
  // recommended country (else the first offered).
  if (!page.domesticPolicy && page.capabilities) {
    if (page.capabilities->recommendedCountryCode) {
      page.domesticPolicy = page.capabilities->policyFor(*page.capabilities->recommendedCountryCode);
    }
    // Also reached when the recommended country has no policy of its own.
    if (!page.domesticPolicy) {
      const std::vector<FreeDomesticPolicy> offered = page._directPolicies();
      if (!offered.empty()) page.domesticPolicy = offered.front();
    }
  }
  if (!page.domesticPolicy) return;
  if (std::optional<std::int64_t> entry = recommendedEntry(page)) page.entryCityId = *entry;
  const std::vector<FreeVpnLocation> exits = page._exits();
  // A route already on the page is kept, and without exits none is made.
  if (!page.routeCityIds.empty() || exits.empty()) return;
  // The entry is settled first because the choice of exit takes it into account. With entry 7 and
  // exit 12 the route is {7, 12}; with no entry, or when both are city 12, it is {12}, so a city
  // never appears twice.
  const std::int64_t exit = pickDefaultFreeExit(page.capabilities, page.entryCityId, exits).cityId;
  if (page.entryCityId != 0 && page.entryCityId != exit) {
    page.routeCityIds = {page.entryCityId, exit};
  } else {
    page.routeCityIds = {exit};
  }
}

void applySaved(FreeVpnPageState& page, const json::Json& saved) {
  // A missing, empty or non-string revision clears the page's, so an old one is not kept beside
  // newly applied settings.
  const json::Json* revision = saved.contains("config_revision") ? &saved["config_revision"] : nullptr;
  page.configRevision = revision && revision->is_string() && !revision->get<std::string>().empty()
                            ? std::optional<std::string>(revision->get<std::string>())
                            : std::nullopt;

  const json::Json& cities = saved.contains("city_ids") ? saved["city_ids"] : json::Json();
  // Takes every integer id, including cities no longer listed, since this is the record of what
  // was saved and not the route in use.
  page.loadedCityIds.clear();
  if (cities.is_array()) {
    for (const json::Json& id : cities) {
      if (std::optional<std::int64_t> city = cityIdOf(id)) page.loadedCityIds.push_back(*city);
    }
    // The route is taken whole or not at all: at most two cities, each an integer and listed. For
    // saved cities {7, 99} without a location 99, loadedCityIds becomes {7, 99} and the route
    // stays as it was.
    const bool known = cities.size() <= 2 && std::all_of(cities.begin(), cities.end(), [&](const json::Json& id) {
                         const std::optional<std::int64_t> city = cityIdOf(id);
                         return city && std::any_of(page.locations.begin(), page.locations.end(),
                                                    [&](const FreeVpnLocation& l) { return l.cityId == *city; });
                       });
    if (known) {
      for (const json::Json& id : cities) {
        const std::int64_t city = id.get<std::int64_t>();
        // A repeated id is added once, so into an empty route {7, 7} gives {7}, which is a single
        // exit with entry 0.
        if (!inRoute(page, city)) page.routeCityIds.push_back(city);
      }
      page.entryCityId = page.routeCityIds.size() == 2 ? page.routeCityIds.front() : 0;
    }
  }

  // A configuration without this field leaves the home country alone; one with an invalid code
  // clears it.
  if (saved.contains("domestic_country_code") && saved["domestic_country_code"].is_string()) {
    const std::string code = saved["domestic_country_code"].get<std::string>();
    page.domesticPolicy = page.capabilities && FreeDomesticPolicy::isCountryCode(code)
                              ? page.capabilities->policyFor(code)
                              : std::nullopt;
  }

  if (saved.contains("split_rules") && saved["split_rules"].is_array()) {
    std::vector<std::string> domains;
    for (const json::Json& rule : saved["split_rules"]) {
      if (!rule.is_object()) continue;
      // Runs after the route is set, as a rule belongs to the text field only when it points to
      // the entry of a two-city route. For {7, 12}, the domains of a rule to city 7 become lines
      // of text, while a rule to city 12 is kept unchanged in splitRules. With a single exit all
      // object rules go to splitRules.
      const bool entryRule = page.routeCityIds.size() == 2 && rule.contains("destination_city_id") &&
                             cityIdOf(rule["destination_city_id"]) == page.routeCityIds.front() &&
                             rule.contains("domains") && rule["domains"].is_array();
      if (!entryRule) {
        page.splitRules.push_back(rule);
        continue;
      }
      for (const json::Json& domain : rule["domains"]) {
        if (domain.is_string()) domains.push_back(domain.get<std::string>());
      }
    }
    std::string text;
    for (const std::string& domain : domains) text += (text.empty() ? "" : "\n") + domain;
    page.domainsController->setText(std::move(text));
    page.splitEnabled = !domains.empty() || !page.splitRules.empty();
  }

  page.savedLoaded = true;
  // Must come last: the fingerprint is the baseline for unsaved changes, so a field applied after
  // it would look like an edit by the user.
  page.savedFingerprint = page._settingsFingerprint();
}

// No value means the settings cannot be saved as they stand; an empty list is valid and means no
// rules. Callers have to tell the two apart.
std::optional<std::vector<json::Json>> rulesOrNull(const FreeVpnPageState& page) {
  const std::vector<std::string> typed = page._domainList();
  json::Json domains = json::Json::array();
  for (const std::string& domain : typed) domains.push_back(domain);
  // The typed domains are checked by reading them as a domestic policy, with "ZZ" filling the
  // country field while no home country is chosen.
  const std::optional<FreeDomesticPolicy> checked = FreeDomesticPolicy::fromJson(
      {{"version", "user-v1"},
       {"country_code", page.domesticPolicy ? page.domesticPolicy->countryCode : std::string("ZZ")},
       {"direct_domains", std::move(domains)}});
  if (!checked) return std::nullopt;
  // Typed domains leave through the entry, so they need a route of two cities.
  if (!typed.empty() && page.routeCityIds.size() != 2) return std::nullopt;
  for (const json::Json& rule : page.splitRules) {
    if (!rule.is_object() || !rule.contains("destination_city_id")) continue;
    const std::optional<std::int64_t> city = cityIdOf(rule["destination_city_id"]);
    // One rule to a city outside the route refuses the whole set rather than being dropped
    // unnoticed. Rules without a destination are not checked and pass as they are.
    if (!city || !inRoute(page, *city)) return std::nullopt;
  }
  std::vector<json::Json> rules = page.splitRules;
  // Uses the domains as the policy returned them, not the raw text. The check above has made sure
  // of two cities, so front() is the entry, and applySaved will recognise this rule and put it
  // back into the text field.
  if (!checked->directDomains.empty()) {
    rules.push_back({{"domains", checked->directDomains}, {"destination_city_id", page.routeCityIds.front()}});
  }
  return rules;
}

// Needed when the entry changes: going from city 7 to 9, a rule still pointing to 7 would make
// rulesOrNull refuse the set. Rules to other cities are left alone.
void moveRulesToEntry(FreeVpnPageState& page, std::int64_t from, std::int64_t to) {
  for (json::Json& rule : page.splitRules) {
    if (rule.is_object() && rule.contains("destination_city_id") && cityIdOf(rule["destination_city_id"]) == from) {
      rule["destination_city_id"] = to;
    }
  }
}

bool homeLocationOutsideRoute(const FreeVpnPageState& page) {
  if (!page.domesticPolicy) return false;
  // One available home location that is not in the route is enough. With home locations 7 and 8
  // and the route {7, 12}, city 8 makes this true.
  return std::any_of(page.locations.begin(), page.locations.end(), [&](const FreeVpnLocation& location) {
    return location.available && location.countryCode == page.domesticPolicy->countryCode &&
           !inRoute(page, location.cityId);
  });
}

std::optional<std::string> savedRouteLabel(const FreeVpnPageState& page) {
  std::string joined;
  for (std::int64_t point : page.routeCityIds) {
    const auto found = std::find_if(page.locations.begin(), page.locations.end(),
                                    [point](const FreeVpnLocation& location) { return location.cityId == point; });
    // Cities without a location or with a blank label are skipped, and the separator is added only
    // between labels, so a gap leaves no stray one.
    if (found == page.locations.end()) continue;
    const std::string_view label = text::trim(found->label);
    if (label.empty()) continue;
    if (!joined.empty()) joined += " \xE2\x80\x94 ";
    joined += label;
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

// Takes the last part of a label divided by the separator: three parts give the third. A label
// without a separator, or with nothing after the last one, gives none, so a plain country name is
// not taken for a city.
std::optional<std::string> cityOfLabel(const std::string& label) {
  std::vector<std::string> parts;
  std::string_view rest = label;
  constexpr std::string_view kDot = "\xC2\xB7";
  while (true) {
    const std::size_t at = rest.find(kDot);
    parts.emplace_back(text::trim(rest.substr(0, at)));
    if (at == std::string_view::npos) break;
    // Skips the separator by its length in bytes, as it is longer than one char.
    rest.remove_prefix(at + kDot.size());
  }
  if (parts.size() < 2 || parts.back().empty()) return std::nullopt;
  return parts.back();
}

}  // namespace korvel::app
