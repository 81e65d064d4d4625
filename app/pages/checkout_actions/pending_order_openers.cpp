/*
 * Pushes the change-location page for an unpaid order or an unfinished checkout and completes once
 * that page closes. Both openers turn the caller's context into a NoticeScreen before any waiting,
 * because the coroutines outlive the call and must ask shownScreen for a context again after a
 * wait. An order is checked up front and pushed at once, while a checkout may first have to be
 * resolved and its trial offer loaded.
 */
#include "app/pages/checkout_actions/pending_order_openers.h"

#include <utility>

#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/services/notifications/checkout/pending_checkout_resolver.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// A screen that is gone by now ends the task without a push, so the caller's future still
// completes.
async::Task<void> pushPage(NoticeScreen screen, std::string routeName, ChangeLocationPageProps props) {
  ui::BuildContext* at = shownScreen(screen);
  if (at == nullptr) co_return;
  async::Future<std::any> closed = MyNavigator::pushToRight(*at, std::move(routeName), ChangeLocationPage::create(std::move(props)));
  co_await closed;
}

async::Task<void> pendingCheckout(NoticeScreen screen, std::optional<ResolvedCheckout> resolved) {
  if (!resolved) {
    async::Future<std::optional<ResolvedCheckout>> resolving = PendingCheckoutResolver::resolve({});
    resolved = co_await resolving;
  }
  // The screen may have closed during the wait, and then no offer is loaded for it.
  if (shownScreen(screen) == nullptr) co_return;
  if (resolved && resolved->freeTrial) {
    async::Task<std::optional<TrialOffer>> loading = TrialWelcome::loadOffer({});
    std::optional<TrialOffer> offer = co_await loading;
    if (shownScreen(screen) == nullptr) co_return;
    // Without an offer, a free-trial checkout falls through to the plain form below.
    if (offer) {
      async::Task<void> pushing = pushPage(screen, kPendingOrderTrialRoute, {.trialOffer = std::move(offer)});
      co_await pushing;
      co_return;
    }
  }
  async::Task<void> pushing = pushPage(screen, kPendingOrderCheckoutRoute, {});
  co_await pushing;
}

}  // namespace

async::Future<void> openPendingOrder(ui::BuildContext& context, PendingOrder order,
                                     std::optional<AccountRequestScope> accountScope, CurrencyTest isCurrent) {
  const AccountRequestScope scope = accountScope ? *accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  // An empty isCurrent counts as a yes, so it is tested before it is called.
  if (!context.mounted() || !scope.isCurrentNativeSession() || (isCurrent && !isCurrent())) {
    return async::makeReadyFuture();
  }
  const NoticeScreen screen = noticeScreenOf(context);
  // Holds copies, since the page may call it long after this function has returned.
  CurrencyTest stillWanted = [screen, scope, isCurrent] {
    return shownScreen(screen) != nullptr && scope.isCurrentNativeSession() && (!isCurrent || isCurrent());
  };
  return pushPage(screen, kPendingOrderFormRoute,
                  {.accountScope = scope, .isCurrent = std::move(stillWanted), .pendingOrder = std::move(order)})
      .future();
}

async::Future<void> openPendingCheckout(ui::BuildContext& context, std::optional<ResolvedCheckout> resolved) {
  return pendingCheckout(noticeScreenOf(context), std::move(resolved)).future();
}

}  // namespace korvel::app
