// The trial offer on the home screen: loading it, putting it off and opening its purchase.

#include <any>
#include <optional>
#include <string>

#include "app/pages/home/model/home_identity.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

using toolkit::async::Task;

namespace {

// The welcome window's events keep the recorder's own placement; an opening from a free-tier
// card or strip is placed by its source.
constexpr const char* kWelcomeSource = "trial_banner";

toolkit::async::Future<void> recordTrial(const std::string& event, const TrialOffer& offer, const std::string& source,
                                         const std::optional<std::string>& reason = std::nullopt) {
  if (source == kWelcomeSource) return TrialOfferAnalytics::record(event, offer, "first_login_fullscreen", reason);
  return TrialOfferAnalytics::record(event, offer, source, reason);
}

}  // namespace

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
  // The purchase screen reads the mark: the welcome stays put off in this account revision.
  if (reason == "think_later") TrialWelcome::markDeferred();
  if (offer) {
    recordTrial(reason == "think_later" ? "trial_offer_deferred" : "trial_offer_closed", *offer, kWelcomeSource, reason)
        .ignore();
  }
}

Task<void> HomePageState::_openTrial(std::string source) {
  if (_free._openingTrial) co_return;
  _free._openingTrial = true;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  if (_free._trialOffer) recordTrial("trial_offer_started", *_free._trialOffer, source).ignore();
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
  // The free test drive has no checkout of its own to take the purchase, so the page's own
  // opens: the trial's purchase entry, or for a country that pays with crypto only the
  // one-time purchase the offer turns into.
  if (offer->cryptoOnly()) {
    Task<void> flow = _pushOneTimePurchase(account.scope);
    co_await flow;
  } else {
    toolkit::async::Future<void> flow =
        openPurchaseEntry(context(), PurchaseEntry{.tab = PurchaseTab::personal, .trial = true}, source);
    co_await flow;
  }
  if (!mounted()) co_return;
  Task<void> services = _loadActiveServers();
  co_await services;
  Task<void> again = _loadTrialOffer();
  co_await again;
}

Task<void> HomePageState::_openOneTimePurchase() {
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  _dismissTrial("one_time_purchase");
  Task<void> flow = _pushOneTimePurchase(scope);
  co_await flow;
  if (!mounted()) co_return;
  Task<void> revalidation = _revalidateActiveServersInBackground(/*force=*/true);
  co_await revalidation;
}

Task<void> HomePageState::_pushOneTimePurchase(AccountRequestScope scope) {
  if (!mounted()) co_return;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  const CurrencyTest current = scope.currencyTest();
  toolkit::async::Future<std::any> closed =
      MyNavigator::pushToRight(context(), "One-time purchase location",
                               ChangeLocationPage::create({.accountScope = std::move(scope),
                                                           .isCurrent = current,
                                                           .oneTimePurchase = true,
                                                           .freeEntryPlacement = "hidden"}));
  co_await closed;
}

}  // namespace korvel::app
