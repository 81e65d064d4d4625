#pragma once

// PastDueFlow: the prompt about paid services whose recurring payment failed at the payment
// gateway (billing issue "past_due"), offered at most once per signed-in owner and process
// after the home screen's services were fetched. It pairs each such service with its
// past-due gateway subscription and shows the past-due payment sheet for the first one, with
// the remedies that apply: rebind the subscription at the gateway (the rebind link opened in
// the checkout window), pay the renewal once (the renewal page with forced payment), or
// later (the shown services stay hidden for 24 hours, across restarts). Nothing is shown
// while web checkout through gateways is not allowed, while another page covers the home
// page, or once the account or the home page changed.
//
//   PastDueFlow::maybeShow(context, services, scope, [&] { return stillMine(); }).ignore();
//
// One evaluation at a time (calls that arrive meanwhile end at once); the same services of
// the same owner are evaluated again only after 30 minutes.

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/time/clock.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

inline constexpr time::Duration kPastDueReevaluationPeriod = std::chrono::minutes(30);

class PastDueFlow {
 public:
  // `context` is the home page's; `isCurrent` answers whether the home page still shows
  // this list (it is asked before the context is touched after every wait).
  static toolkit::async::Future<void> maybeShow(toolkit::ui::BuildContext& context, const ActiveServiceList& services,
                                                const AccountRequestScope& scope, CurrencyTest isCurrent);

  // The process-wide state of the flow, in memory only.
  struct State {
    bool busy = false;
    // The owner for whom the sheet was shown.
    std::optional<std::string> shownOwner;
    std::optional<std::string> lastKey;
    std::optional<time::MicroTime> lastAt;
  };
  static State& state();
  // A fresh start (tests).
  static void reset();
};

}  // namespace korvel::app
