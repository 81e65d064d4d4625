// The trial offer on the home screen: loading it, putting it off and opening its purchase.

#include "app/pages/home/model/home_identity.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/trial_offer_events.h"
#include "app/services/checkout/trial_welcome.h"

namespace korvel::app {

using toolkit::async::Task;

Task<void> HomePageState::_loadTrialOffer() {
  const int generation = ++_servicesList._homeLoadGeneration;
  const int revision = MyAPI::accountRevision().value();
  if (!MyAPI::hasAccessToken()) co_return;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  toolkit::async::Future<std::optional<TrialOffer>> loading = TrialWelcome::loadWindowOffer();
  const std::optional<TrialOffer> offer = co_await loading;
  if (!mounted() || _servicesList._homeLoadGeneration != generation || MyAPI::accountRevision().value() != revision ||
      !MyAPI::hasAccessToken()) {
    co_return;
  }
  update([&] { _free._trialOffer = offer; });
}

void HomePageState::_dismissTrial(const std::string& reason) {
  if (_free._trialDismissed) return;
  const std::optional<TrialOffer> offer = _free._trialOffer;
  update([this] { _free._trialDismissed = true; });
  if (reason == "think_later") TrialOfferEvents::markDeferred();
  if (offer) {
    TrialOfferEvents::record(reason == "think_later" ? "trial_offer_deferred" : "trial_offer_closed", *offer, reason);
  }
}

Task<void> HomePageState::_openTrial(std::string source) {
  if (_free._openingTrial) co_return;
  _free._openingTrial = true;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  if (_free._trialOffer) TrialOfferEvents::record("trial_offer_started", *_free._trialOffer, source);
  const HomeIdentity account = HomeIdentity::capture(std::nullopt, _protocol);
  toolkit::async::Future<std::optional<TrialOffer>> loading = TrialWelcome::loadWindowOffer();
  const std::optional<TrialOffer> offer = co_await loading;
  if (!mounted()) co_return;
  _free._openingTrial = false;
  if (!account.accountCurrent() || !MyAPI::hasAccessToken()) co_return;
  update([&] { _free._trialOffer = offer; });
  if (!offer) {
    _showTunnelHealthNotice(_text("store_offer_changed"));
    co_return;
  }
  // The test drive's checkout and the location picker for a trial purchase open here once
  // they exist; until then the trial's purchase entry is the add-server flow.
  Task<void> flow = _addNewServerOnTab(PurchaseTab::personal);
  co_await flow;
  if (!mounted()) co_return;
  Task<void> services = _loadActiveServers();
  co_await services;
  Task<void> again = _loadTrialOffer();
  co_await again;
}

Task<void> HomePageState::_openOneTimePurchase() {
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  _dismissTrial("one_time_purchase");
  // The test drive's checkout and the location picker for a one-time purchase open here once
  // they exist; until then the purchase entry is the add-server flow.
  Task<void> flow = _addNewServerOnTab(PurchaseTab::personal);
  co_await flow;
  if (!mounted()) co_return;
  Task<void> revalidation = _revalidateActiveServersInBackground(/*force=*/true);
  co_await revalidation;
}

}  // namespace korvel::app
