#pragma once

// openLocationSplitEditor: the blocked sites page's way to the split rules when it was not
// opened from the split editor. It captures the account scope, loads the split configuration,
// the preset catalogue and the account's services and pushes the location split editor; it
// completes when the editor closed or the load failed. A load whose page is gone or whose
// account changed ends silently; a failed one shows its text in a passing message (a
// snack bar reported as the "operation_failed" notice).
//
//   co_await openLocationSplitEditor(context);
//
// The editor's own folder opens the blocked sites page, so the load and push are installed
// by the app's wiring (the split editor's opener, openLocationSplitRoutes), not included here.
//
//   setLocationSplitEditorLoader([](BuildContext& c, AccountRequestScope s, CurrencyTest t) {...});

#include <functional>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// Loads what the split editor needs under the scope, pushes it on the context's navigator
// and completes when it closed; fails with the load's error. Nothing when the test failed.
using LocationSplitEditorLoader = std::function<toolkit::async::Future<void>(
    toolkit::ui::BuildContext& context, AccountRequestScope scope, CurrencyTest isCurrent)>;

void setLocationSplitEditorLoader(LocationSplitEditorLoader loader);

toolkit::async::Future<void> openLocationSplitEditor(toolkit::ui::BuildContext& context);

}  // namespace korvel::app
