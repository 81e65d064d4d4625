#include "platform/toolkit/ui/widgets/visibility/visibility.h"

#include "platform/toolkit/ui/widgets/visibility/offstage.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"

namespace korvel::toolkit::ui {

WidgetPtr Visibility::build(BuildContext&) const {
  if (props.maintainState) {
    // The same widget shape whether shown or not, so the child's elements are kept.
    return Offstage::create(
        {.offstage = !props.visible, .child = TickerMode::create({.enabled = props.visible, .child = props.child})});
  }
  if (props.visible) return props.child ? props.child : SizedBox::shrink();
  return props.replacement ? props.replacement : SizedBox::shrink();
}

}  // namespace korvel::toolkit::ui
