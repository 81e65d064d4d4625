#include "platform/toolkit/ui/widgets/images/raw_image.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

ImageSettings RawImage::settings(BuildContext& context) const {
  ImageSettings s = props.settings;
  s.textDirection = Directionality::of(context);
  return s;
}

RenderObjectPtr RawImage::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderImage>(settings(context), props.image);
}

void RawImage::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& r = static_cast<RenderImage&>(renderObject);
  r.setSettings(settings(context));
  // Same pixels (QImage shares its data) need no new layout or paint.
  const auto& old = r.image();
  const bool same =
      old.has_value() == props.image.has_value() &&
      (!old || (old->image.cacheKey() == props.image->image.cacheKey() && old->scale == props.image->scale));
  if (!same) r.setImage(props.image);
}

}  // namespace korvel::toolkit::ui
