#pragma once

// AspectRatio: a box of a width / height ratio, as large as the parent allows.
//   AspectRatio::create({.aspectRatio = 16.0 / 9.0, .child = video})

#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct AspectRatioProps {
  KeyRef key;
  double aspectRatio = 1.0;
  WidgetPtr child;
};

class AspectRatio final : public PropsWidget<AspectRatio, SingleChildRenderObjectWidget, AspectRatioProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
