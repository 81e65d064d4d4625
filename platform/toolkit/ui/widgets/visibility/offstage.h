#pragma once

// Offstage: keeps its child in the tree and laid out but not painted, not hit-testable and
// taking no room while offstage is true.
//   Offstage::create({.offstage = !showDetails, .child = details})

#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct OffstageProps {
  KeyRef key;
  bool offstage = true;
  WidgetPtr child;
};

class Offstage final : public PropsWidget<Offstage, SingleChildRenderObjectWidget, OffstageProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
