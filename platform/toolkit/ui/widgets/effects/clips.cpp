#include "platform/toolkit/ui/widgets/effects/clips.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

RenderObjectPtr ClipRect::createRenderObject(BuildContext& context) const {
  (void)context;
  return std::make_shared<RenderClipRect>(props.clipper, props.clipBehavior);
}

void ClipRect::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  (void)context;
  auto& r = static_cast<RenderClipRect&>(renderObject);
  r.setClipper(props.clipper);
  r.setClipBehavior(props.clipBehavior);
}

RenderObjectPtr ClipRRect::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderClipRRect>(props.borderRadius, props.clipper, props.clipBehavior,
                                           Directionality::of(context));
}

void ClipRRect::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& r = static_cast<RenderClipRRect&>(renderObject);
  r.setBorderRadius(props.borderRadius);
  r.setTextDirection(Directionality::of(context));
  r.setClipper(props.clipper);
  r.setClipBehavior(props.clipBehavior);
}

RenderObjectPtr ClipOval::createRenderObject(BuildContext& context) const {
  (void)context;
  return std::make_shared<RenderClipOval>(props.clipper, props.clipBehavior);
}

void ClipOval::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  (void)context;
  auto& r = static_cast<RenderClipOval&>(renderObject);
  r.setClipper(props.clipper);
  r.setClipBehavior(props.clipBehavior);
}

RenderObjectPtr ClipPath::createRenderObject(BuildContext& context) const {
  (void)context;
  return std::make_shared<RenderClipPath>(props.clipper, props.clipBehavior);
}

void ClipPath::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  (void)context;
  auto& r = static_cast<RenderClipPath&>(renderObject);
  r.setClipper(props.clipper);
  r.setClipBehavior(props.clipBehavior);
}

}  // namespace korvel::toolkit::ui
