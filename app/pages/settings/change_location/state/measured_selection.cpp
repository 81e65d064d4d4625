/*
 * Chooses a default location from cached latencies while no stronger choice exists.
 * applyMeasuredSelection leaves early unless the page is in a fitting mode and the measurements
 * are complete, then keeps the fastest home city and the fastest city abroad in one walk. A city
 * abroad wins whatever the home latency is; the home city serves only as the entry of a two-pick
 * route. The fields are written directly, without rebuild, so redrawing is left to the caller.
 */
#include <chrono>
#include <vector>

#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/best_location/probes/https_location_probe.h"
#include "app/pages/settings/change_location/state/change_location_state.h"

namespace korvel::app {

namespace {

// A measured latency counts for the default while it is at most this old.
constexpr time::Duration kFreshFor = std::chrono::seconds(600);

// Borrowed pointers into the walk's data; a null `city` means that no candidate was found.
struct Candidate {
  const VpnCountry* country = nullptr;
  const VpnCity* city = nullptr;
  int ms = 0;
};

// The city's best cached latency in whole milliseconds when it is fresh.
std::optional<int> freshLatency(const VpnCity& city) {
  std::optional<LocationRtt> rtt = LocationRttLabel::ofPackages(city.packages);
  // An entry aged exactly 600 seconds still counts.
  if (!rtt || rtt->age() > kFreshFor) return std::nullopt;
  return rtt->ms;
}

bool measurableAbroad(const std::vector<VpnCountry>& countries) {
  for (const VpnCountry& country : countries) {
    if (ChangeLocationState::isHomeCountry(country)) continue;
    for (const VpnPackage& package : country.packages) {
      if (HttpsLocationProbe::targetFor(package)) return true;
    }
  }
  return false;
}

}  // namespace

void ChangeLocationState::applyMeasuredSelection() {
  const ChangeLocationPageProps& args = props();
  if (userChose || isChangeLocationMode() || sharedSlotMode()) return;
  if (args.nopaySource || args.pendingOrder || args.preselectPackageId) return;
  if (buildingPlan() || countries.empty()) return;
  if (!measurableAbroad(countries)) return;
  // While some package is still due for measuring, the selection is left alone, so a partial set
  // of results cannot decide it. The method can be called again later.
  if (!PickerRttRefresher::due(countries, rttContext).empty()) return;

  // The walk keeps pointers into `countries` and the cities it made; nothing changes them
  // before the choice below is copied out.
  std::vector<std::vector<VpnCity>> citiesOf;
  citiesOf.reserve(countries.size());
  Candidate home;
  Candidate foreign;
  for (const VpnCountry& country : countries) {
    // The city lists are stored because a candidate points into them after its loop turn has
    // ended.
    citiesOf.push_back(country.cities());
    const bool isHome = isHomeCountry(country);
    for (const VpnCity& city : citiesOf.back()) {
      if (!city.defaultPackage()) continue;
      const std::optional<int> ms = freshLatency(city);
      if (!ms) continue;
      Candidate& best = isHome ? home : foreign;
      // The strict comparison lets the earlier city win a tie: 40, 35 and 35 ms select the second.
      if (best.city == nullptr || *ms < best.ms) best = Candidate{&country, &city, *ms};
    }
  }

  if (foreign.city != nullptr) {
    if (selectedCountry && selectedCity && selectedCountry->id == foreign.country->id &&
        selectedCity->id == foreign.city->id)
      return;
    selectedCountry = *foreign.country;
    selectedCity = *foreign.city;
    return;
  }
  if (home.city == nullptr) return;

  std::vector<VpnPackage> abroad;
  for (const VpnCountry& country : countries) {
    if (isHomeCountry(country)) continue;
    abroad.insert(abroad.end(), country.packages.begin(), country.packages.end());
  }
  // Finding no fresh latency abroad does not prove failure, since a result may be too old or its
  // city may lack a default package. The route is set up only when the packages abroad are
  // reported as failed.
  if (!PickerRttRefresher::allFailed(abroad)) return;

  // The exit: the first recommended country abroad with a default city, else the first
  // other one.
  std::optional<LocationPair> exit;
  // With A not recommended and B and C recommended, the first pass takes B, or C if B has no
  // default city. A is reached only in the second pass. Once `exit` is set the remaining turns do
  // nothing.
  for (const bool recommendedPass : {true, false}) {
    for (const VpnCountry& country : countries) {
      if (exit || isHomeCountry(country) || country.recommended != recommendedPass) continue;
      if (std::optional<VpnCity> city = country.defaultCity()) exit = LocationPair{.city = *city, .country = country};
    }
  }
  if (!exit) return;

  const LocationPair entry{.city = *home.city, .country = *home.country};
  picks = {entry, *exit};
  pickIndex = 0;
  addingPick = false;
  // Together with the two picks this makes buildingPlan true, so later calls return early and
  // leave the route as it is.
  plan = RoutePlan{.homeDirect = true, .ownedEntryPackageId = std::nullopt, .exits = {}};
  selectedCountry = entry.country;
  selectedCity = entry.city;
}

}  // namespace korvel::app
