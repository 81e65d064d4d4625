// The page's start and end: the scope, the screen view, the latency cache's listener and
// load, the slot prefetch and the first catalogue load; at the end the listener, the
// best-location controller and a replaced invoice that belonged to this page.

#include <utility>

#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/pages/settings/change_location/best_entry/best_entry.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app {

namespace {

// The vantage context of the picker's stock probe, kept for the measured default.
toolkit::async::Task<void> readRttContext(std::weak_ptr<toolkit::ui::StateBase> weak, std::vector<VpnCountry> countries) {
  toolkit::async::Future<RttVantage> reading = RttVantage::read({.country = RttVantage::countryOf(countries)});
  const RttVantage vantage = co_await reading;
  std::shared_ptr<ChangeLocationState> page = ChangeLocationState::mountedPage(weak);
  if (!page) co_return;
  LocationProbeHandle probe = PickerRttRefresher::stockProbe();
  std::optional<std::string> context = probe.probe ? vantage.contextFor(*probe.probe) : std::nullopt;
  if (probe.close) probe.close();
  if (context == page->rttContext) co_return;
  page->rebuild([&] {
    page->rttContext = std::move(context);
    page->applyMeasuredSelection();
  });
}

}  // namespace

void ChangeLocationState::initState() {
  const ChangeLocationPageProps& args = props();
  consumerAccount = args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  AppActionEvents::send("screen_view", {{"screen", ChangeLocationPage::kScreenName}}, true);

  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  _rttListener = LocationRttCache::changes().addScopedListener([weak] {
    if (std::shared_ptr<ChangeLocationState> page = mountedPage(weak)) page->rttChanged();
  });
  LocationRttCache::load().ignore();

  if (!args.service && !args.trialOffer && !sharedSlotMode() && !isNopayMode()) {
    toolkit::async::Task<SubscriptionSlots> prefetch =
        getSubscriptionSlots({.accountScope = *consumerAccount, .isCurrent = consumerTest(), .tier = "personal"});
    slotsPrefetch = prefetch.future();
  }
  loadPackages().ignore();
}

void ChangeLocationState::rttChanged() {
  if (!mounted()) return;
  rebuild([this] { applyMeasuredSelection(); });
}

void ChangeLocationState::refreshRttContext() {
  if (isChangeLocationMode() || isNopayMode() || sharedSlotMode()) return;
  readRttContext(weak_from_this(), countries).ignore();
}

void ChangeLocationState::dispose() {
  _rttListener.reset();
  dropBest(*this);
  const ChangeLocationPageProps& args = props();
  if (args.pendingOrder && consumerAccount && consumerAccount->isCurrentNativeSession()) {
    if (replacingInvoiceId() == args.pendingOrder->invoiceId) setReplacingInvoiceId(std::nullopt);
  }
}

}  // namespace korvel::app
