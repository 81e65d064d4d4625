// The referral page's loads: the summary with the checkout verdict and the three history
// lists, the monthly prices for the plan tiles, and whether the free tier offers the free
// invite plan.

#include <utility>

#include "app/pages/settings/referral/state/referral_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/free_upsell_loader.h"
#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app::detail {

void ReferralPageState::initState() {
  AppActionEvents::send("referral_section_opened");
  _load(self()).ignore();
}

ReferralPageState::Task ReferralPageState::_load(Weak weak) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  me->setState([&] {
    if (!me->_summary) me->_loading = true;
    me->_error.reset();
  });
  me.reset();
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const bool allowed = co_await GatewayCheckoutAccess::allowed();
  // The arguments are a named value moved into the call: a braced temporary handed to a
  // coroutine inside another one is destroyed twice by g++ 12.
  GetReferralSummaryArgs args{.accountScope = scope};
  toolkit::async::Task<DataOrFailure<ReferralSummary>> reading = getReferralSummary(std::move(args));
  DataOrFailure<ReferralSummary> summary = co_await reading;
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  // Another account signed in meanwhile: what was read belongs to the one before, and the
  // page loads again for the new one instead of showing the superseded call's failure.
  if (!scope.isCurrentNativeSession()) {
    me.reset();
    co_await _load(weak);
    co_return;
  }
  if (!summary.isSuccess() || !summary.data()) {
    std::optional<std::string> message = summary.message();
    // The superseded call's text is no message for people (a call made while signed out).
    if ((message && message->empty()) || summary.code() == "account_superseded") message.reset();
    me->setState([&] {
      me->_loading = false;
      me->_error = std::move(message);
    });
    co_return;
  }
  _loadFreeInvite(weak).ignore();
  if (summary.data()->invitePlan && !me->_prices) _loadPrices(weak).ignore();
  me.reset();
  // The three lists are asked for together.
  toolkit::async::Task<DataOrFailure<std::vector<ReferralPerson>>> people = getReferralPeople();
  toolkit::async::Task<DataOrFailure<std::vector<ReferralReward>>> rewards = getReferralRewards();
  toolkit::async::Task<DataOrFailure<std::vector<ReferralPayout>>> payouts = getReferralPayouts();
  DataOrFailure<std::vector<ReferralPerson>> peopleGot = co_await people;
  DataOrFailure<std::vector<ReferralReward>> rewardsGot = co_await rewards;
  DataOrFailure<std::vector<ReferralPayout>> payoutsGot = co_await payouts;
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  if (!scope.isCurrentNativeSession()) {
    me.reset();
    co_await _load(weak);
    co_return;
  }
  me->setState([&] {
    me->_loading = false;
    me->_checkoutAllowed = allowed;
    me->_summary = *summary.data();
    me->_people = peopleGot.data().value_or(std::vector<ReferralPerson>{});
    me->_rewards = rewardsGot.data().value_or(std::vector<ReferralReward>{});
    me->_payouts = payoutsGot.data().value_or(std::vector<ReferralPayout>{});
  });
}

ReferralPageState::Task ReferralPageState::_loadPrices(Weak weak) {
  DataOrFailure<std::vector<VpnCountry>> catalogue = co_await getFullPackageList();
  auto me = weak.lock();
  if (!me || !me->mounted() || !catalogue.isSuccess() || !catalogue.data()) co_return;
  me->setState([&] { me->_prices = InviteTariffPrices::fromCatalog(invitePricingSources(*catalogue.data())); });
}

ReferralPageState::Task ReferralPageState::_loadFreeInvite(Weak weak) {
  if (!MyAPI::hasAccessToken()) co_return;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::optional<FreeVpnCapabilities> capabilities = co_await _freeCapabilities(scope);
  auto me = weak.lock();
  if (!me || !me->mounted() || !scope.isCurrentNativeSession() || !capabilities) co_return;
  const bool offered = capabilities->ready() && capabilities->invitePlansFree;
  if (offered != me->_freeInvite) me->setState([&] { me->_freeInvite = offered; });
}

void ReferralPageState::_selectTab(int tab) {
  if (tab == _tab || tab < 0 || tab > 2) return;
  setState([&] { _tab = tab; });
  AppActionEvents::send("referral_tab_selected", {{"tab", kTabs[tab]}});
}

}  // namespace korvel::app::detail

namespace korvel::app {

std::shared_ptr<toolkit::ui::StateBase> ReferralPage::createState() const {
  return std::make_shared<detail::ReferralPageState>();
}

}  // namespace korvel::app
