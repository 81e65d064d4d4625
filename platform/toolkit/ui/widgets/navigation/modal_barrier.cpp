#include "platform/toolkit/ui/widgets/navigation/modal_barrier.h"

#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

WidgetPtr ModalBarrier::build(BuildContext& context) const {
  (void)context;
  WidgetPtr fill = props.color ? WidgetPtr(ColoredBox::create({.color = *props.color, .child = SizedBox::expand()}))
                               : WidgetPtr(SizedBox::expand());
  if (props.blurSigma > 0) {
    fill = BackdropFilter::create({.sigmaX = props.blurSigma, .sigmaY = props.blurSigma, .child = fill});
  }
  const bool dismissible = props.dismissible;
  auto onDismiss = props.onDismiss;
  // Always a tap handler, so that the barrier takes presses even when they do nothing. What
  // lies under the barrier leaves the semantics tree: only the route above it is reachable.
  return BlockSemantics::create({.child = GestureDetector::create({.onTap =
                                      [dismissible, onDismiss] {
                                        if (dismissible && onDismiss) onDismiss();
                                      },
                                  .behavior = HitTestBehavior::opaque,
                                  .child = fill})});
}

}  // namespace korvel::toolkit::ui
