#pragma once

// Tooltip: a short localised message shown in a dark bubble under its child after a long
// press (then for showDuration) or while a mouse hovers over it.
//
//   Tooltip::create({.message = tr("refresh_servers"), .child = reloadButton})
//
// The bubble is drawn in the child's own stack (not on an overlay), so it may be covered
// by siblings painted later; it takes no presses. For readers the message is the hint of the
// node the child makes (or of a node of its own when the child is a control, which is why
// controls with a tooltip, such as IconButton, give it themselves and exclude this one).

#include <string>

#include "platform/toolkit/ui/scheduler/frame_scheduler.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct TooltipProps {
  KeyRef key;
  std::string message;
  Duration showDuration = std::chrono::milliseconds(1500);
  // The child gives the message to readers itself.
  bool excludeFromSemantics = false;
  WidgetPtr child;
};

class Tooltip final : public PropsWidget<Tooltip, StatefulWidget, TooltipProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
