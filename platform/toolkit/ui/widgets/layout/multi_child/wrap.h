#pragma once

// Wrap: children in runs that wrap like words (RenderWrap,
// rendering/layout/multi_child/render_wrap.h):
//
//   Wrap::create({.spacing = 8, .runSpacing = 8, .children = chips})
//
// Without a textDirection a horizontal wrap follows the enclosing Directionality.

#include <optional>

#include "platform/toolkit/ui/rendering/layout/multi_child/render_wrap.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct WrapProps {
  KeyRef key;
  Axis direction = Axis::horizontal;
  WrapAlignment alignment = WrapAlignment::start;
  double spacing = 0;
  WrapAlignment runAlignment = WrapAlignment::start;
  double runSpacing = 0;
  WrapCrossAlignment crossAxisAlignment = WrapCrossAlignment::start;
  std::optional<TextDirection> textDirection;
  VerticalDirection verticalDirection = VerticalDirection::down;
  Clip clipBehavior = Clip::none;
  WidgetList children;
};

class Wrap final : public PropsWidget<Wrap, MultiChildRenderObjectWidget, WrapProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetList& children() const override { return props.children; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;

 private:
  WrapSettings settings(BuildContext& context) const;
};

}  // namespace korvel::toolkit::ui
