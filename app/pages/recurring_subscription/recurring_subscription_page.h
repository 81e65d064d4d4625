#pragma once

// RecurringSubscriptionPage (route name "Subscriptions Page"): the account's recurring
// subscriptions (gateway and store), each with what can be done to it (resume, cancel with a
// reason, close or pay again a pending one, change its quantity, confirm a gateway agreement
// again, cancel or open one of its services), the services paid once by hand that no
// subscription covers, and the free slots. Opened for the whole account by the settings and
// the subscription page, and for one service by that service's renewal page, which awaits
// the page's result: true when the page closes itself so that the renewal page goes on with
// its own payment.
//
//   std::optional<bool> back = co_await openRecurringSubscriptionPage(
//       context, {.vpnId = "42", .returnToRenewal = true, .accountScope = scope, .isCurrent = mine});
//
// Its state, with every field the page's folders share, is RecurringSubscriptionPageState
// (state/recurring_subscription_state.h).

#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct RecurringSubscriptionPageProps {
  toolkit::ui::KeyRef key;
  // Only the subscriptions that cover this service; none: all of them.
  std::optional<std::string> vpnId;
  // Opened from the renewal page of vpnId: instead of paying a renewal itself, the page
  // closes with true and the renewal page pays.
  bool returnToRenewal = false;
  // The account every request is made for; captured when the page opens when absent.
  std::optional<AccountRequestScope> accountScope;
  // The opener's own test that its context still holds; empty counts as true.
  CurrencyTest isCurrent;
};

class RecurringSubscriptionPage final
    : public toolkit::ui::PropsWidget<RecurringSubscriptionPage, toolkit::ui::StatefulWidget,
                                      RecurringSubscriptionPageProps> {
 public:
  static constexpr const char* kRouteName = "Subscriptions Page";
  static constexpr const char* kPageKey = "recurring-subscription-page";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Pushes the page with MyNavigator::pushToRight under kRouteName; completes with its result
// (true only when it closed itself for the renewal page; none otherwise).
toolkit::async::Future<std::optional<bool>> openRecurringSubscriptionPage(toolkit::ui::BuildContext& context,
                                                                          RecurringSubscriptionPageProps props);

}  // namespace korvel::app
