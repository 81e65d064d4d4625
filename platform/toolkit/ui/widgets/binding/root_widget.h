#pragma once

// The widget at the very top of a binding's tree: it places its child's render object in
// the binding's RenderView. Made by WidgetsBinding::attachRootWidget; nothing else uses it.

#include <memory>

#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct RootWidgetProps {
  KeyRef key;
  std::shared_ptr<RenderView> view;
  WidgetPtr child;
};

class RootWidget final : public PropsWidget<RootWidget, SingleChildRenderObjectWidget, RootWidgetProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  // The view itself (it is made by the binding, not here).
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
