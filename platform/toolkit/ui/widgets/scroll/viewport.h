#pragma once

// SingleChildViewport: the widget of RenderSingleChildViewport, a window onto one child
// scrolled by `offset` (a Scrollable's position). SingleChildScrollView and ListView put
// one inside their Scrollable; use it directly for a view scrolled from code alone.
//
//   SingleChildViewport::create({.axisDirection = AxisDirection::down, .offset = position, .child = column})

#include "platform/toolkit/ui/rendering/scroll/render_viewport.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct SingleChildViewportProps {
  KeyRef key;
  AxisDirection axisDirection = AxisDirection::down;
  std::shared_ptr<ViewportOffset> offset;
  Clip clipBehavior = Clip::hardEdge;
  WidgetPtr child;
};

class SingleChildViewport final
    : public PropsWidget<SingleChildViewport, SingleChildRenderObjectWidget, SingleChildViewportProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
