#pragma once

// FittedBox: scales and places its child within itself by a BoxFit (RenderFittedBox). With
// BoxFit::scaleDown a caption that fits stays as it is and a longer one shrinks to fit:
//
//   FittedBox::create({.fit = BoxFit::scaleDown, .child = Text::create({.data = label})})

#include "platform/toolkit/ui/rendering/layout/single_child/render_fitted_box.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct FittedBoxProps {
  KeyRef key;
  BoxFit fit = BoxFit::contain;
  AlignmentGeometry alignment = Alignment::center;
  Clip clipBehavior = Clip::none;
  WidgetPtr child;
};

class FittedBox final : public PropsWidget<FittedBox, SingleChildRenderObjectWidget, FittedBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
