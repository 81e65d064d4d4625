#pragma once

// BackdropFilter: blurs what is already painted under it before painting its child: the
// frosted bar over an image. The blur covers the filter's box within every enclosing clip,
// so put it inside a ClipRRect for a rounded pane (RenderBackdropFilter).
//
//   ClipRRect::create({.borderRadius = BorderRadius::circular(16), .child =
//       BackdropFilter::create({.sigmaX = 12, .sigmaY = 12, .child =
//           ColoredBox::create({.color = Color(0x1AFFFFFF), .child = bar})})})

#include "platform/toolkit/ui/rendering/effects/render_backdrop_filter.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct BackdropFilterProps {
  KeyRef key;
  double sigmaX = 0;
  double sigmaY = 0;
  bool enabled = true;
  WidgetPtr child;
};

class BackdropFilter final : public PropsWidget<BackdropFilter, SingleChildRenderObjectWidget, BackdropFilterProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    (void)context;
    return std::make_shared<RenderBackdropFilter>(props.sigmaX, props.sigmaY, props.enabled);
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    (void)context;
    auto& r = static_cast<RenderBackdropFilter&>(renderObject);
    r.setSigma(props.sigmaX, props.sigmaY);
    r.setEnabled(props.enabled);
  }
};

}  // namespace korvel::toolkit::ui
