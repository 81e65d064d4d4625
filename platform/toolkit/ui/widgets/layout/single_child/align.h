#pragma once

// Align: places its child within itself by an alignment; as large as allowed, or the
// child's size times widthFactor / heightFactor. Center is Align at the centre.
//   Align::create({.alignment = AlignmentDirectional::centerEnd, .child = chevron})
//   Center::create({.child = spinner})
//   Align::create({.alignment = Alignment::topCenter, .heightFactor = 1, .child = banner})

#include <optional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct AlignProps {
  KeyRef key;
  AlignmentGeometry alignment = Alignment::center;
  std::optional<double> widthFactor;
  std::optional<double> heightFactor;
  WidgetPtr child;
};

class Align final : public PropsWidget<Align, SingleChildRenderObjectWidget, AlignProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

struct CenterProps {
  KeyRef key;
  std::optional<double> widthFactor;
  std::optional<double> heightFactor;
  WidgetPtr child;
};

class Center final : public PropsWidget<Center, SingleChildRenderObjectWidget, CenterProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
