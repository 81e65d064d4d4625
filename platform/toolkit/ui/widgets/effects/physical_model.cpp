#include "platform/toolkit/ui/widgets/effects/physical_model.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

PhysicalModelSettings PhysicalModel::settings(BuildContext& context) const {
  return PhysicalModelSettings{props.shape,       props.borderRadius.resolve(Directionality::of(context)),
                               props.elevation,   props.color,
                               props.shadowColor, props.clipBehavior};
}

RenderObjectPtr PhysicalModel::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderPhysicalModel>(settings(context));
}

void PhysicalModel::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  static_cast<RenderPhysicalModel&>(renderObject).setSettings(settings(context));
}

}  // namespace korvel::toolkit::ui
