#pragma once

// LimitedBox: limits its child's size only where the parent leaves it unbounded.
//   LimitedBox::create({.maxHeight = 200, .child = preview})   // inside a scrolling column

#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct LimitedBoxProps {
  KeyRef key;
  double maxWidth = BoxConstraints::kInfinity;
  double maxHeight = BoxConstraints::kInfinity;
  WidgetPtr child;
};

class LimitedBox final : public PropsWidget<LimitedBox, SingleChildRenderObjectWidget, LimitedBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
