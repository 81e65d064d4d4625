#pragma once

// splitExitNotices: reports each down exit of a split-exit view once it is seen. The content
// is wrapped once per exit service, in list order (the first innermost), in a notice
// impression with the reason, severity "warning", presentation "banner", the exit's id, and
// the status's via service as the identity (a new via reports again); each wrapper is keyed
// reason, "-", the exit's id.
//
//   return splitExitNotices(card, props.exits, "split_exit_unavailable");

#include <string>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::detail {

toolkit::ui::WidgetPtr splitExitNotices(toolkit::ui::WidgetPtr content, const ActiveServiceList& exits,
                                        const std::string& reason);

}  // namespace korvel::app::detail
