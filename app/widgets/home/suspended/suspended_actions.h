#pragma once

// What a stopped service's actions do. Renew opens the service's renewal page and reloads
// the list once it is closed; delete asks for confirmation, cancels the service on the backend, says how that went
// in a snack bar and reloads the list. Each flow goes on only while it is current: the view
// that started it is mounted, its account scope is the current session and `isCurrent`
// holds; a delete flow also stops once a newer delete from the same view took its place
// (the view's token is no longer the flow's).
//
//   co_await renewSuspended({.context = ctx, .service = s, .onChanged = reload, .isCurrent = current});
//   co_await confirmDeleteStoppedVpn({.context = ctx, .serviceId = id, .onChanged = reload, .token = token});

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/suspended_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SuspendedFlowArgs {
  // The view that starts the flow; the flow stops once it is gone.
  std::weak_ptr<toolkit::ui::StateBase> view;
  std::string serviceId;
  std::function<toolkit::async::Future<void>()> onChanged;
  std::optional<AccountRequestScope> accountScope;
  std::function<bool()> isCurrent;
  // Delete only: the slot of the view's latest delete flow.
  std::shared_ptr<std::shared_ptr<int>> ownerSlot;
};

toolkit::async::Task<void> renewSuspended(SuspendedFlowArgs args);
toolkit::async::Task<void> confirmDeleteStoppedVpn(SuspendedFlowArgs args);

}  // namespace korvel::app
