#pragma once

// RawImage: paints an already decoded image (RenderImage). Image (image.h) loads one and
// builds a RawImage; use RawImage directly for pixels made in code.
//   RawImage::create({.image = ImageInfo{qimage, 2.0}, .settings = {.width = 24, .height = 24}})

#include <optional>

#include "platform/toolkit/ui/rendering/images/render_image.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct RawImageProps {
  KeyRef key;
  std::optional<ImageInfo> image;
  // textDirection is taken from the enclosing Directionality.
  ImageSettings settings;
};

class RawImage final : public PropsWidget<RawImage, LeafRenderObjectWidget, RawImageProps> {
 public:
  using PropsWidget::PropsWidget;
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;

 private:
  ImageSettings settings(BuildContext& context) const;
};

}  // namespace korvel::toolkit::ui
