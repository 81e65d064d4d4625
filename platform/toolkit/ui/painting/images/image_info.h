#pragma once

#include "platform/toolkit/ui/foundation/size.h"

#include <QImage>

namespace korvel::toolkit::ui {

// A decoded image and how many of its pixels make one logical pixel (2 for an image made for
// double-density screens).
struct ImageInfo {
  QImage image;
  double scale = 1.0;

  // The image's size in logical pixels.
  Size logicalSize() const { return {image.width() / scale, image.height() / scale}; }
  std::size_t byteCount() const { return std::size_t(image.sizeInBytes()); }
};

}  // namespace korvel::toolkit::ui
