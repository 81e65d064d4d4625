/*
 * Applies the user's route and split choices by writing the state's fields directly. The exit is
 * read as the last element of routeCityIds, while the entry is held twice, in entryCityId and as
 * the first of two points, so a change of entry has to update both. Split rules carry a city id of
 * their own, which is why chooseEntry moves them to the new entry or removes them.
 */
#include "app/pages/free_tier/route/free_route_edits.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/pages/free_tier/route/free_route.h"

namespace korvel::app {

namespace {

void clearSplit(FreeVpnPageState& page) {
  page.splitEnabled = false;
  page.domainsController->clear();
  page.splitRules.clear();
}

}  // namespace

void chooseHomeCountry(FreeVpnPageState& page, const FreeDomesticPolicy& policy) {
  // The policy is stored first because validExit compares the exit's country with it.
  page.domesticPolicy = policy;
  if (page.routeCityIds.empty() || page.validExit()) return;
  // applyRecommendations keeps a route that is not empty, so the old one must go before the call.
  page.routeCityIds.clear();
  page.entryCityId = 0;
  applyRecommendations(page);
}

void chooseExit(FreeVpnPageState& page, std::int64_t exitCityId) {
  page.routeCityIds.clear();
  // With entry 11 and route [11, 21], choosing 22 gives [11, 22]; choosing 11 drops the entry and
  // gives [11].
  if (page.entryCityId == exitCityId) page.entryCityId = 0;
  if (page.entryCityId != 0) page.routeCityIds.push_back(page.entryCityId);
  page.routeCityIds.push_back(exitCityId);
}

void setEntryEnabled(FreeVpnPageState& page, bool on) {
  if (!on) {
    page.entryCityId = 0;
    if (page.routeCityIds.size() > 1) page.routeCityIds.erase(page.routeCityIds.begin(), page.routeCityIds.end() - 1);
    clearSplit(page);
    return;
  }
  const std::optional<std::int64_t> exit =
      page.routeCityIds.empty() ? std::nullopt : std::optional<std::int64_t>(page.routeCityIds.back());
  std::vector<const FreeVpnLocation*> candidates;
  for (const FreeVpnLocation& location : page.locations) {
    // Without a route, exit is empty and compares unequal to each id, so no available location is
    // left out.
    if (location.available && location.cityId != exit) candidates.push_back(&location);
  }
  if (candidates.empty()) return;
  const FreeVpnLocation* entry = candidates.front();
  if (page.domesticPolicy) {
    const auto home = std::find_if(candidates.begin(), candidates.end(), [&](const FreeVpnLocation* location) {
      return location->countryCode == page.domesticPolicy->countryCode;
    });
    if (home != candidates.end()) entry = *home;
  }
  page.entryCityId = entry->cityId;
  if (!page.routeCityIds.empty()) page.routeCityIds.insert(page.routeCityIds.begin(), entry->cityId);
}

void chooseEntry(FreeVpnPageState& page, std::int64_t entryCityId) {
  const std::int64_t old = page.entryCityId;
  if (entryCityId != 0) {
    // Runs while the rules still carry the old id; entryCityId is replaced further down.
    moveRulesToEntry(page, old, entryCityId);
  } else {
    page.splitEnabled = false;
    page.domainsController->clear();
    std::erase_if(page.splitRules, [old](const json::Json& rule) {
      // The type checks come before get, so rules of another shape are kept rather than read.
      return rule.is_object() && rule.contains("destination_city_id") &&
             rule["destination_city_id"].is_number_integer() && rule["destination_city_id"].get<std::int64_t>() == old;
    });
  }
  page.entryCityId = entryCityId;
  if (page.routeCityIds.empty()) return;
  const std::int64_t exit = page.routeCityIds.back();
  page.routeCityIds.clear();
  if (entryCityId != 0 && entryCityId != exit) page.routeCityIds.push_back(entryCityId);
  page.routeCityIds.push_back(exit);
}

void setSplitChecked(FreeVpnPageState& page, bool checked) {
  page.splitEnabled = checked;
  if (!checked) {
    page.domainsController->clear();
    page.splitRules.clear();
  }
}

void addPresetRule(FreeVpnPageState& page, const std::string& presetId) {
  // With a single point, front() would be the exit, not an entry.
  if (page.routeCityIds.size() != 2) return;
  page.splitRules.push_back({{"preset_id", presetId}, {"destination_city_id", page.routeCityIds.front()}});
}

void removeSplitRule(FreeVpnPageState& page, std::size_t index) {
  if (index < page.splitRules.size()) page.splitRules.erase(page.splitRules.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace korvel::app
