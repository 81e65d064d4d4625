/*
 * Matches the account's active services to catalogue packages by country code and city name, since
 * the two sides are joined on no common id. The services are fetched under a combined currency
 * test, which is checked before and after the wait. The catalogue is read only after the wait, so
 * the result reflects `countries` as it stands then.
 */
#include <set>
#include <string>
#include <utility>

#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/localization/catalog_names.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

toolkit::async::Task<OwnedPackageMap> ChangeLocationState::ownedPackages(CurrencyTest isCurrent) {
  // Keeps the state alive across the wait, while the test below holds it only weakly.
  std::shared_ptr<ChangeLocationState> page = self();
  const PageToken action = actionToken;
  const std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  // Current while the page is, no other action began and the caller still wants it.
  CurrencyTest current = [weak, action, isCurrent] {
    std::shared_ptr<ChangeLocationState> live = mountedPage(weak);
    // The tokens are compared directly because currentForAction refuses a null token, and `action`
    // may be null when no user action has begun.
    return live != nullptr && live->consumerCurrent() && live->actionToken == action && (!isCurrent || isCurrent());
  };
  if (!current()) co_return OwnedPackageMap{};

  toolkit::async::Task<DataOrFailure<ActiveServiceList>> reading =
      getActiveServices({.accountScope = page->consumerAccount, .isCurrent = current});
  const DataOrFailure<ActiveServiceList> services = co_await reading;
  // Tested before the result is inspected, so a superseded call ends with an empty map and not
  // with the error.
  if (!current()) co_return OwnedPackageMap{};
  if (!services.isSuccess()) throw toolkit::async::StateError("Owned VPNs unavailable");

  OwnedPackageMap owned;
  if (!services.data()) co_return owned;
  for (const ActiveServicePtr& service : *services.data()) {
    if (!service || service->access() == "guest") continue;
    const std::string code = text::asciiLower(text::trim(service->flag()));
    std::set<std::string> cities;
    // One shared name is enough for a match, in whichever language it is given, after cleaning and
    // lower-casing on both sides.
    for (const LocalizedName& name : service->cityNames()) cities.insert(lowerCasedName(cleanCityName(name.name)));
    if (code.empty() || cities.empty()) continue;
    for (const VpnCountry& country : page->countries) {
      // Lower-cased but not trimmed, as the catalogue's codes are compared.
      if (text::asciiLower(country.flag) != code) continue;
      for (const VpnPackage& package : country.packages) {
        bool inCity = false;
        for (const VpnNameModel& name : package.cityNames) {
          if (cities.contains(lowerCasedName(cleanCityName(name.name)))) inCity = true;
        }
        // try_emplace keeps the first entry: if services S1 and S2 stand in the same city, its
        // packages map to S1. One service may be entered for several packages.
        if (inCity) owned.try_emplace(package.id, service->id());
      }
    }
  }
  co_return owned;
}

}  // namespace korvel::app
