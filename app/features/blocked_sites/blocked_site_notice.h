#pragma once

// BlockedSiteNotice: a wrapper around the application's screens that shows blocked-site
// notices above them for `displayTime` each. No notice source exists yet, so it shows its
// child unchanged.

#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct BlockedSiteNoticeProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::GlobalKeyRef navigatorKey;
  time::Duration displayTime = std::chrono::seconds(3);
  toolkit::ui::WidgetPtr child;
};

class BlockedSiteNotice final
    : public toolkit::ui::PropsWidget<BlockedSiteNotice, toolkit::ui::StatelessWidget, BlockedSiteNoticeProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext&) const override { return props.child; }
};

}  // namespace korvel::app
