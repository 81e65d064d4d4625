#pragma once

// The location split page as the assistant opens it: the configuration, the preset
// catalogue and the active services are read first (while the scope and the test hold,
// re-checked after each read) and handed to the page. Any failure on the way gives none and
// a debug line.
//
//   ui::WidgetPtr page = co_await zelLocationSplitPage(scope, alive);

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::async::Task<toolkit::ui::WidgetPtr> zelLocationSplitPage(AccountRequestScope scope, CurrencyTest isCurrent);

}  // namespace korvel::app
