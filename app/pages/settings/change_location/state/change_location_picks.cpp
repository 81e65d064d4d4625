/*
 * Applies a choice from the picker, either as the single selection or as one entry of the route
 * plan, and decides when the free entry appears. onPick first replaces the action token and then
 * makes the whole change inside one rebuild. pickCity leaves `pickIndex`, `selectedCountry` and
 * `selectedCity` describing the same pick.
 */
#include <algorithm>

#include "app/pages/settings/change_location/state/change_location_state.h"

namespace korvel::app {

void ChangeLocationState::onPick(const VpnCountry& country, const VpnCity& city) {
  rebuild([&] {
    newActionToken();
    busy = false;
    userChose = true;
    if (buildingPlan()) {
      pickCity(country, city);
    } else {
      selectedCountry = country;
      selectedCity = city;
    }
    error.reset();
  });
}

void ChangeLocationState::pickCity(const VpnCountry& country, const VpnCity& city) {
  // Copied before `picks` changes, so the arguments may refer to an element of it.
  const LocationPair chosen{.city = city, .country = country};
  std::optional<std::size_t> highlighted;
  for (std::size_t i = 0; i < picks.size() && !highlighted; ++i) {
    if (picks[i].city.id == city.id) highlighted = i;
  }
  // A country holds one pick: with picks Berlin and Paris, choosing Munich replaces Berlin even
  // while `addingPick` is set.
  for (std::size_t i = 0; i < picks.size() && !highlighted; ++i) {
    if (picks[i].country.id == country.id) {
      picks[i] = chosen;
      highlighted = i;
    }
  }
  if (!highlighted && addingPick) {
    picks.push_back(chosen);
    highlighted = picks.size() - 1;
  }
  if (!highlighted) {
    if (picks.empty()) {
      picks.push_back(chosen);
      highlighted = 0;
    } else {
      // std::clamp needs a low bound no greater than the high one, which the empty case above
      // ensures. With two picks, a `pickIndex` of 5 becomes 1.
      const std::size_t at = static_cast<std::size_t>(std::clamp(pickIndex, 0, static_cast<int>(picks.size()) - 1));
      picks[at] = chosen;
      highlighted = at;
    }
  }
  addingPick = false;
  pickIndex = static_cast<int>(*highlighted);
  selectedCountry = picks[*highlighted].country;
  selectedCity = picks[*highlighted].city;
}

bool ChangeLocationState::freeEntryShown() const {
  const ChangeLocationPageProps& args = props();
  if (!args.showFreeEntry || args.freeEntryPlacement == "hidden") return false;
  if (isChangeLocationMode() || sharedSlotMode()) return false;
  return !args.slotOnly && !args.nopaySource && !args.trialOffer && !args.pendingOrder && !args.initialSharedTab &&
         !args.initialFreeTab && !args.proceedToOrder;
}

}  // namespace korvel::app
