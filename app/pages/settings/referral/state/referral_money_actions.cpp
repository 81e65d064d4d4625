// The referral page's money actions: asking for a payout through the payout sheet, spending
// the balance on a renewal or a new service, resuming a payment that has part of the
// balance reserved, and cancelling an open payout with one tap.

#include <any>
#include <utility>

#include "app/models/active_service.h"
#include "app/models/suspended_service.h"
#include "app/pages/service_renewal/service_renewal_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/referral/state/referral_page_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/active_services/get_suspended_services.h"
#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/checkout/referral/payout_sheet.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

// One service the balance may renew.
struct SpendChoice {
  // Identifies the service in three places: the row's key, its "VPN #" line, and the value the
  // dialog closes with.
  std::string id;
  // For an active service this is its own label, or its location when the label is empty; for a
  // suspended one, the location name.
  std::string label;
};

// What the spend dialog closed with: a service to renew, or a new service to buy.
struct SpendPick {
  // Empty means "buy a new service". A dialog dismissed without a choice gives no SpendPick at
  // all, so the two cases stay apart.
  std::optional<std::string> renew;
};

// Builds the dialog from choices gathered beforehand and loads nothing itself. Its answer travels
// back as the route's result, a SpendPick wrapped in std::any, which `_spendOnServices` unwraps.
ui::WidgetPtr spendDialog(ui::BuildContext& at, const std::vector<SpendChoice>& choices) {
  const toolkit::l10n::Localizations& t = ui::Localizations::of(at);
  ui::WidgetList rows;
  // With nothing to renew the dialog still opens: this text stands in for the rows and the buy
  // action below stays available.
  if (choices.empty()) rows.push_back(ui::Text::create({.data = t.tr("bonus_empty")}));
  for (const SpendChoice& choice : choices) {
    // The id is captured by value because the tap comes long after this loop, and the caller's
    // list, may be gone.
    rows.push_back(ui::GestureDetector::create(
        {.key = ui::ValueKey<std::string>::make(ReferralPage::spendChoiceKey(choice.id)),
         .onTap = [&at, id = choice.id] { ui::Navigator::of(at).pop(std::any(SpendPick{.renew = id})); },
         .child = ui::Padding::create(
             {.padding = ui::EdgeInsets::symmetric({.vertical = 10}),
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                   .children = {
                       ui::Text::create({.data = choice.label,
                                         .style = ui::TextStyle{.fontSize = 15, .fontWeight = ui::FontWeight::w600},
                                         .maxLines = 1,
                                         .overflow = ui::TextOverflow::ellipsis}),
                       ui::Text::create({.data = "VPN #" + choice.id, .style = ui::TextStyle{.fontSize = 13}})}})})}));
  }
  // The rows scroll inside a fixed width, so a long list of services leaves the title and the buy
  // action in place.
  return ui::AlertDialog::create(
      {.title = ui::Text::create({.data = t.tr("bonus_choose")}),
       .content = ui::SizedBox::create(
           {.width = 360,
            .child = ui::SingleChildScrollView::create(
                {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = std::move(rows)})})}),
       .actions = {ui::TextButton::create({.key = ui::ValueKey<std::string>::make(ReferralPage::kSpendBuyKey),
                                           .onPressed = [&at] { ui::Navigator::of(at).pop(std::any(SpendPick{})); },
                                           .child = ui::Text::create({.data = t.tr("bonus_buy")})})}});
}

}  // namespace

// Works on a weak pointer like the page's other coroutines: it locks the state for a stretch of
// work, lets go before waiting, and locks and checks `mounted()` again afterwards.
ReferralPageState::Task ReferralPageState::_openPayout(Weak weak) {
  auto me = weak.lock();
  if (!me || !me->mounted() || !me->_summary) co_return;
  AppActionEvents::send("referral_payout_requested_click", {{"balance_usd", me->_summary->balance}});
  async::Future<std::optional<bool>> sheet = showReferralPayoutSheet(me->context(), *me->_summary);
  // The sheet may stay open for long; holding the strong pointer meanwhile would keep the state
  // alive after the page is gone.
  me.reset();
  const std::optional<bool> requested = co_await sheet;
  me = weak.lock();
  // The result is an optional bool, so this one comparison covers both a sheet closed without an
  // answer and an explicit false.
  if (requested != true || !me || !me->mounted()) co_return;
  AppActionEvents::send("referral_payout_submitted");
  const std::string notice = ui::Localizations::of(me->context()).tr("referral_payout_created");
  me->setState([&] { me->_notice = notice; });
  me.reset();
  // `_load` clears `_error` but leaves `_notice`, so the success text stays while the new balance
  // and payout list arrive.
  co_await _load(weak);
}

// Runs in steps that may each end it: the checkout verdict, the two service lists, the dialog,
// then the chosen page. Only a return from that page leads to a reload.
ReferralPageState::Task ReferralPageState::_spendOnServices(Weak weak) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  json::Json properties = json::Json::object();
  if (me->_summary) properties["balance_usd"] = me->_summary->balance;
  AppActionEvents::send("referral_spend_click", properties);
  me.reset();
  // The verdict is asked for again here instead of using `_checkoutAllowed`, which is only as
  // fresh as the last load.
  const bool allowed = co_await GatewayCheckoutAccess::allowed();
  if (!allowed || !weak.lock() || !weak.lock()->mounted()) co_return;
  // Both tasks are created before either is awaited, the same pattern `_load` uses for its three
  // lists.
  async::Task<DataOrFailure<ActiveServiceList>> active = getActiveServices();
  async::Task<std::optional<std::vector<SuspendedService>>> suspended = getSuspendedServices();
  DataOrFailure<ActiveServiceList> activeGot = co_await active;
  std::optional<std::vector<SuspendedService>> suspendedGot = co_await suspended;
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  std::vector<SpendChoice> choices;
  // A failed list adds no rows and shows no error; the dialog then offers whatever the other list
  // gave, or just the purchase.
  if (activeGot.isSuccess() && activeGot.data()) {
    for (const ActiveServicePtr& service : *activeGot.data()) {
      if (!service || service->isGuest()) continue;
      choices.push_back({service->id(), service->label().empty() ? service->location() : service->label()});
    }
  }
  for (const SuspendedService& service : suspendedGot.value_or(std::vector<SuspendedService>{})) {
    choices.push_back({service.id(), service.locationName()});
  }
  // The builder keeps its own copy of the choices, so it can build the dialog without relying on
  // this coroutine's local list.
  async::Future<std::any> dialog =
      ui::showDialog(me->context(), {.builder = [choices](ui::BuildContext& at) { return spendDialog(at, choices); }});
  me.reset();
  const std::optional<SpendPick> pick = ui::routeResultAs<SpendPick>(co_await dialog);
  me = weak.lock();
  if (!pick || !me || !me->mounted()) co_return;
  // Both branches carry the wish to pay from the balance: `useReferralBalance` for a renewal,
  // `spendReferral` for a purchase.
  if (pick->renew) {
    async::Future<void> renewal =
        openServiceRenewalPage(me->context(), {.serviceId = *pick->renew, .useReferralBalance = true});
    me.reset();
    co_await renewal;
  } else {
    async::Future<std::any> buying = MyNavigator::pushToRight(me->context(), ChangeLocationPage::kRouteName,
                                                              ChangeLocationPage::create({.spendReferral = true}));
    me.reset();
    (void)co_await buying;
  }
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  me.reset();
  // Reloads even if nothing was bought, since the pages' results are not looked at and the balance
  // may have changed.
  co_await _load(weak);
}

void ReferralPageState::_resumeReserved(const std::string& paymentUrl) {
  launchUrl(paymentUrl, LaunchMode::externalApplication).ignore();
}

// The payout is taken by value: a reload replaces `_payouts` while this coroutine waits, and a
// reference into that list would dangle.
ReferralPageState::Task ReferralPageState::_cancelPayout(Weak weak, ReferralPayout payout) {
  auto me = weak.lock();
  if (!me || !me->mounted() || me->_cancelling.contains(payout.id)) co_return;
  // Marked before the request goes out, so a second tap on the same payout returns at the check
  // above. Other payouts can still be cancelled meanwhile.
  me->_cancelling.insert(payout.id);
  me.reset();
  DataOrFailure<> answer = co_await cancelReferralPayout(payout.id);
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  // Cleared before the answer is examined, so a payout whose cancellation was refused can be
  // tapped again.
  me->_cancelling.erase(payout.id);
  if (!answer.isSuccess()) {
    // A refusal sets only the error: an earlier notice stays, and the lists are not loaded again.
    me->setState([&] { me->_error = answer.message(); });
    co_return;
  }
  AppActionEvents::send("referral_payout_cancelled");
  const std::string notice = ui::Localizations::of(me->context()).tr("referral_payout_canceled");
  me->setState([&] { me->_notice = notice; });
  me.reset();
  co_await _load(weak);
}

}  // namespace korvel::app::detail
