#pragma once

// LayoutBuilder: builds its child during layout, from the constraints its parent gives, so
// a widget can depend on the room it gets (wide and narrow layouts, sheet stops from the
// available height).
//   LayoutBuilder::create({.builder = [](BuildContext& context, const BoxConstraints& c) -> WidgetPtr {
//     return c.maxWidth > 600 ? wide() : narrow();
//   }})
// The builder runs at layout when the constraints changed, when the widget was replaced, or
// when an inherited widget it read changed.

#include <functional>

#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

using LayoutWidgetBuilder = std::function<WidgetPtr(BuildContext& context, const BoxConstraints& constraints)>;

struct LayoutBuilderProps {
  KeyRef key;
  LayoutWidgetBuilder builder;
};

class LayoutBuilder final : public PropsWidget<LayoutBuilder, RenderObjectWidget, LayoutBuilderProps> {
 public:
  using PropsWidget::PropsWidget;
  ElementPtr createElement() const override;
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
