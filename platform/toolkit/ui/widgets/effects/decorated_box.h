#pragma once

// DecoratedBox: paints a BoxDecoration behind (or in front of) its child
// (RenderDecoratedBox). Decoration images load through the binding's ImageServices and the
// box repaints when they arrive; directional radii follow the enclosing Directionality.
//
//   DecoratedBox::create({.decoration = {.gradient = LinearGradient{...},
//                                         .borderRadius = BorderRadius::circular(24)},
//                         .child = label})

#include "platform/toolkit/ui/rendering/effects/render_decorated_box.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct DecoratedBoxProps {
  KeyRef key;
  BoxDecoration decoration;
  DecorationPosition position = DecorationPosition::background;
  WidgetPtr child;
};

class DecoratedBox final : public PropsWidget<DecoratedBox, SingleChildRenderObjectWidget, DecoratedBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
