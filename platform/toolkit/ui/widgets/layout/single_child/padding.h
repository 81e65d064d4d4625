#pragma once

// Padding: insets its child (directional padding follows Directionality).
//   Padding::create({.padding = EdgeInsets::symmetric({.horizontal = 16}), .child = label})
//   Padding::create({.padding = EdgeInsetsDirectional{24, 0, 0, 0}, .child = icon})   // start side

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct PaddingProps {
  KeyRef key;
  EdgeInsetsGeometry padding;
  WidgetPtr child;
};

class Padding final : public PropsWidget<Padding, SingleChildRenderObjectWidget, PaddingProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
