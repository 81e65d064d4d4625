#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

#include "platform/toolkit/ui/rendering/layout/single_child/render_positioned_box.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

namespace {

RenderObjectPtr makePositioned(BuildContext& context, AlignmentGeometry alignment, std::optional<double> widthFactor,
                               std::optional<double> heightFactor) {
  return std::make_shared<RenderPositionedBox>(alignment, Directionality::of(context), widthFactor, heightFactor);
}

void updatePositioned(BuildContext& context, RenderObject& renderObject, AlignmentGeometry alignment,
                      std::optional<double> widthFactor, std::optional<double> heightFactor) {
  auto& r = static_cast<RenderPositionedBox&>(renderObject);
  r.setAlignment(alignment);
  r.setWidthFactor(widthFactor);
  r.setHeightFactor(heightFactor);
  r.setTextDirection(Directionality::of(context));
}

}  // namespace

RenderObjectPtr Align::createRenderObject(BuildContext& context) const {
  return makePositioned(context, props.alignment, props.widthFactor, props.heightFactor);
}

void Align::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  updatePositioned(context, renderObject, props.alignment, props.widthFactor, props.heightFactor);
}

RenderObjectPtr Center::createRenderObject(BuildContext& context) const {
  return makePositioned(context, Alignment::center, props.widthFactor, props.heightFactor);
}

void Center::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  updatePositioned(context, renderObject, Alignment::center, props.widthFactor, props.heightFactor);
}

}  // namespace korvel::toolkit::ui
