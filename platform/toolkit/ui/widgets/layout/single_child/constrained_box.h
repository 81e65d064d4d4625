#pragma once

// ConstrainedBox: adds constraints to those its child gets from above (squeezed into them).
//   ConstrainedBox::create({.constraints = {.maxWidth = 560}, .child = page})
//   ConstrainedBox::create({.constraints = {.minHeight = 48}, .child = tile})

#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct ConstrainedBoxProps {
  KeyRef key;
  BoxConstraints constraints;
  WidgetPtr child;
};

class ConstrainedBox final : public PropsWidget<ConstrainedBox, SingleChildRenderObjectWidget, ConstrainedBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
