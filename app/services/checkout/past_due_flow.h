#pragma once

// PastDueFlow: the prompt about paid services whose billing is past due, offered once per
// owner after the home screen's services were fetched. The services list does not carry a
// billing issue yet, so no service is past due and nothing is shown.
//
//   co_await PastDueFlow::maybeShow(context, services, scope, [&] { return stillMine(); });

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

class PastDueFlow {
 public:
  static toolkit::async::Future<void> maybeShow(toolkit::ui::BuildContext& /*context*/,
                                                const ActiveServiceList& /*services*/,
                                                const AccountRequestScope& /*scope*/, CurrencyTest /*isCurrent*/) {
    return toolkit::async::makeReadyFuture();
  }
};

}  // namespace korvel::app
