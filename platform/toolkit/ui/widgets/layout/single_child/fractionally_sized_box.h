#pragma once

// FractionallySizedBox: sizes its child to a fraction of the room available (widthFactor
// 0.5: half the maximum width), aligned within the full room.
//   FractionallySizedBox::create({.widthFactor = 0.8, .child = card})

#include <optional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct FractionallySizedBoxProps {
  KeyRef key;
  AlignmentGeometry alignment = Alignment::center;
  std::optional<double> widthFactor;
  std::optional<double> heightFactor;
  WidgetPtr child;
};

class FractionallySizedBox final
    : public PropsWidget<FractionallySizedBox, SingleChildRenderObjectWidget, FractionallySizedBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
