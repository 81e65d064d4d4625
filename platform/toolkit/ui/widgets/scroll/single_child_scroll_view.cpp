#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/viewport.h"

namespace korvel::toolkit::ui {

AxisDirection scrollAxisDirection(Axis axis, bool reverse) {
  if (axis == Axis::vertical) return reverse ? AxisDirection::up : AxisDirection::down;
  return reverse ? AxisDirection::left : AxisDirection::right;
}

WidgetPtr SingleChildScrollView::build(BuildContext& context) const {
  (void)context;
  WidgetPtr child = props.child;
  if (props.padding) child = Padding::create({.padding = *props.padding, .child = std::move(child)});
  const AxisDirection direction = scrollAxisDirection(props.scrollDirection, props.reverse);
  const Clip clip = props.clipBehavior;
  return Scrollable::create(
      {.axisDirection = direction,
       .controller = props.controller,
       .physics = props.physics,
       .viewportBuilder = [direction, clip, child](BuildContext&, std::shared_ptr<ViewportOffset> offset) -> WidgetPtr {
         return SingleChildViewport::create(
             {.axisDirection = direction, .offset = std::move(offset), .clipBehavior = clip, .child = child});
       }});
}

}  // namespace korvel::toolkit::ui
