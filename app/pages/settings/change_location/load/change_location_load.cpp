// Loading the page's catalogue: the test drive's locations, or the cached full list at once
// and the fetched one after it, then the pending order, the preselection, the purchase hint,
// the planned location and the default, and the follow-up actions after the next frame.

#include <exception>
#include <string>
#include <utility>

#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/pages/settings/change_location/best_entry/best_entry.h"
#include "app/pages/settings/change_location/orders/new_order_flow.h"
#include "app/pages/settings/change_location/orders/pending_restore.h"
#include "app/pages/settings/change_location/orders/route_order.h"
#include "app/pages/settings/change_location/orders/shared_locations.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/services/locations/available_locations.h"
#include "app/services/locations/full_package_list.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace {

// The countries and packages sold as shared seats, in shared-slot mode; the list as it is
// otherwise.
std::vector<VpnCountry> forMode(const ChangeLocationState& page, std::vector<VpnCountry> countries) {
  if (!page.sharedSlotMode()) return countries;
  return sharedSlotCountries(countries);
}

// The first recommended country of the catalogue that has a default city, with that city.
std::optional<LocationPair> recommendedDefault(const std::vector<VpnCountry>& countries) {
  for (const VpnCountry& country : countries) {
    if (!country.recommended) continue;
    if (std::optional<VpnCity> city = country.defaultCity()) return LocationPair{.city = *city, .country = country};
  }
  return std::nullopt;
}

enum class FollowUp { findBest, preselectedOrder, proceed, freeFlow, pendingPrompt };

// Runs one follow-up action after the next frame, while the load that decided it is current.
void afterNextFrame(ChangeLocationState& page, const PageToken& load, FollowUp action, int quantity) {
  std::weak_ptr<toolkit::ui::StateBase> weak = page.weak_from_this();
  auto run = [weak, load, action, quantity] {
    std::shared_ptr<ChangeLocationState> live = ChangeLocationState::mountedPage(weak);
    if (!live || !live->currentForLoad(load)) return;
    switch (action) {
      case FollowUp::findBest:
        openBest(*live).ignore();
        break;
      case FollowUp::preselectedOrder:
      case FollowUp::proceed:
      case FollowUp::pendingPrompt:
        onSelectForNewOrder(*live, quantity).ignore();
        break;
      case FollowUp::freeFlow:
        live->openFree().ignore();
        break;
    }
  };
  if (!page.mounted()) return;
  toolkit::ui::WidgetsBinding& binding = toolkit::ui::WidgetsBinding::of(page.context());
  binding.addPostFrameCallback([run](time::MonoTime) { run(); });
  binding.scheduleFrame();
}

// Step 13: each follow-up is decided now, marked done at once and run after the next frame.
void scheduleFollowUps(ChangeLocationState& page, const PageToken& load) {
  if (!page.currentForLoad(load)) return;
  const ChangeLocationPageProps& args = page.props();
  if (args.findBestOnOpen && !page.autoBestDone && page.canFindBest()) {
    page.autoBestDone = true;
    afterNextFrame(page, load, FollowUp::findBest, 1);
  }
  if (args.preselectPackageId && !page.preselectHandled && page.selectedCity) {
    page.preselectHandled = true;
    afterNextFrame(page, load, FollowUp::preselectedOrder, 1);
  }
  if ((args.initialFreeTab || args.proceedToOrder) && !page.autoProceedDone && !page.isChangeLocationMode() &&
      (page.selectedCity ||
       (args.initialFreeTab && ChangeLocationPage::firstOrderableLocation(page.countries).has_value()))) {
    page.autoProceedDone = true;
    afterNextFrame(page, load, args.initialFreeTab ? FollowUp::freeFlow : FollowUp::proceed, 1);
  }
  if (page.pendingCityIds && !page.pendingPromptShown) {
    page.pendingPromptShown = true;
    const std::optional<PendingOrder>& order = args.pendingOrder;
    const int quantity = order && order->subscription && order->quantity >= 2 ? order->quantity : 1;
    afterNextFrame(page, load, FollowUp::pendingPrompt, quantity);
  }
}

// Steps 12 and 13.
void finishLoad(ChangeLocationState& page, const PageToken& load) {
  if (!page.currentForLoad(load)) return;
  page.rebuild([&] {
    page.applyMeasuredSelection();
    page.loading = false;
  });
  page.refreshRttContext();
  scheduleFollowUps(page, load);
}

}  // namespace

toolkit::async::Task<void> ChangeLocationState::loadPackages() {
  std::shared_ptr<ChangeLocationState> page = self();
  const PageToken load = page->newLoadToken();
  if (!page->currentForLoad(load)) co_return;
  const ChangeLocationPageProps args = page->props();

  if (page->isNopayMode()) {
    page->rebuild([&] {
      page->countries = args.nopaySource->countries();
      page->select(NopayLocationSource::locate(page->countries, args.nopaySource->currentId()));
      page->loading = false;
    });
    co_return;
  }

  const bool changeMode = page->isChangeLocationMode();
  if (!changeMode) {
    std::optional<std::vector<VpnCountry>> cached = peekCachedFullPackageList(*page->consumerAccount);
    if (cached && !cached->empty() && page->countries.empty() && !args.pendingOrder) {
      page->rebuild([&] {
        page->countries = forMode(*page, std::move(*cached));
        if (!page->selectedCity && !page->selectedCountry) page->select(recommendedDefault(page->countries));
        page->applyMeasuredSelection();
        page->loading = false;
        page->error.reset();
      });
    } else {
      page->rebuild([&] {
        page->loading = true;
        page->error.reset();
      });
    }
  } else {
    page->rebuild([&] {
      page->loading = true;
      page->error.reset();
    });
  }

  DataOrFailure<std::vector<VpnCountry>> fetched = DataOrFailure<std::vector<VpnCountry>>::data({});
  if (changeMode) {
    toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> fetching = getAvailableLocations(
        {.serviceId = args.service->id(), .accountScope = *page->consumerAccount, .isCurrent = page->loadTest(load)});
    fetched = co_await fetching;
  } else {
    toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> fetching =
        getFullPackageList({.accountScope = *page->consumerAccount, .isCurrent = page->loadTest(load)});
    fetched = co_await fetching;
  }
  if (!page->currentForLoad(load)) co_return;

  if (!fetched.isSuccess()) {
    page->error = fetched.message();
    finishLoad(*page, load);
    co_return;
  }
  page->countries = forMode(*page, fetched.data() ? *fetched.data() : std::vector<VpnCountry>{});

  if (args.pendingOrder && !page->pendingCityIds && !changeMode) {
    toolkit::async::Task<void> restoring = restorePendingOrder(*page, *args.pendingOrder, page->loadTest(load));
    try {
      co_await restoring;
    } catch (const std::exception& failure) {
      // The order's locations stay unrestored; the page goes on with its own defaults.
      log::warning("CHANGE_LOCATION", std::string("pending order not restored: ") + failure.what());
    }
    if (!page->currentForLoad(load)) co_return;
  }
  if (args.preselectPackageId && !changeMode && !page->preselectHandled) {
    if (std::optional<LocationPair> found = page->findCity("", {.packageId = args.preselectPackageId}))
      page->select(found);
  }
  if ((args.initialSharedTab || args.exitCountry) && args.proceedToOrder && !changeMode && !page->sharedSlotMode() &&
      !page->selectedCity && !page->selectedCountry) {
    if (std::optional<LocationPair> hinted =
            pickSharedLocation(page->countries, args.exitCity, args.exitCountry, args.initialSharedTab)) {
      page->userChose = true;
      page->select(hinted);
    }
  }
  if (!changeMode && !page->selectedCity && !page->selectedCountry) {
    toolkit::async::Task<void> planned = selectPlannedLocation(*page, page->loadTest(load));
    co_await planned;
    if (!page->currentForLoad(load)) co_return;
  }
  if (!changeMode && !page->selectedCity && !page->selectedCountry) page->select(recommendedDefault(page->countries));
  finishLoad(*page, load);
}

}  // namespace korvel::app
