#include "platform/toolkit/ui/widgets/effects/decorated_box.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

namespace {

// Only a decoration with an image needs the image services (and so a binding).
const ImageConfiguration* imagesFor(BuildContext& context, const BoxDecoration& decoration) {
  if (!decoration.hasImage()) return nullptr;
  return &ImageServices::of(context).configuration();
}

}  // namespace

RenderObjectPtr DecoratedBox::createRenderObject(BuildContext& context) const {
  auto box = std::make_shared<RenderDecoratedBox>(props.decoration, props.position, Directionality::of(context));
  box->setImageConfiguration(imagesFor(context, props.decoration));
  return box;
}

void DecoratedBox::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& box = static_cast<RenderDecoratedBox&>(renderObject);
  box.setDecoration(props.decoration);
  box.setPosition(props.position);
  box.setTextDirection(Directionality::of(context));
  box.setImageConfiguration(imagesFor(context, props.decoration));
}

}  // namespace korvel::toolkit::ui
