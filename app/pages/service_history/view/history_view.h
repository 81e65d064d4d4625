#pragma once

// The service history page as it looks: the top bar with the back button and
// "service_history_title" over the plain page background, and a body that can be pulled to
// refresh: the loading indicator while nothing is shown yet, the error panel with a retry
// after a failed first load, the empty panel, or the intro and one group per status with its
// header and cards. Content at most 640 wide, centred. Element keys: "service-history-page",
// "service-history-loading", "service-history-error", "service-history-retry",
// "service-history-empty", "service-history-group-" and the group's title key.

#include "app/pages/service_history/state/service_history_state.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::history_view {

inline constexpr double kMaxContentWidth = 640;

toolkit::ui::WidgetPtr buildServiceHistoryView(ServiceHistoryState& page, toolkit::ui::BuildContext& context);

}  // namespace korvel::app::history_view
