#pragma once

// PhysicalModel: a surface with a soft shadow under it that grows with elevation, filled
// with a colour, its child clipped to its shape (RenderPhysicalModel).
//   PhysicalModel::create({.borderRadius = BorderRadius::circular(16), .elevation = 8,
//                          .color = Color(0xFF141C2B), .clipBehavior = Clip::antiAlias, .child = card})

#include "platform/toolkit/ui/rendering/effects/render_physical_model.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct PhysicalModelProps {
  KeyRef key;
  BoxShape shape = BoxShape::rectangle;
  BorderRadiusGeometry borderRadius;
  double elevation = 0;
  Color color{0xFFFFFFFF};
  Color shadowColor{0xFF000000};
  Clip clipBehavior = Clip::none;
  WidgetPtr child;
};

class PhysicalModel final : public PropsWidget<PhysicalModel, SingleChildRenderObjectWidget, PhysicalModelProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;

 private:
  PhysicalModelSettings settings(BuildContext& context) const;
};

}  // namespace korvel::toolkit::ui
