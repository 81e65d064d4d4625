#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"

#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

void applyFlexParentData(RenderObject& renderObject, int flex, FlexFit fit) {
  auto* data = renderObject.parentDataAs<FlexParentData>();
  if (data == nullptr) return;  // not a child of a flex
  if (data->flex == flex && data->fit == fit) return;
  data->flex = flex;
  data->fit = fit;
  if (RenderObject* parent = renderObject.parent()) parent->markNeedsLayout();
}

WidgetPtr Spacer::build(BuildContext& context) const {
  (void)context;
  return Expanded::create({.flex = props.flex, .child = SizedBox::shrink()});
}

}  // namespace korvel::toolkit::ui
