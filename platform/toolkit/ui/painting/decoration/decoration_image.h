#pragma once

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/painting/images/box_fit.h"
#include "platform/toolkit/ui/painting/color_filter.h"
#include "platform/toolkit/ui/painting/images/image_provider.h"

#include <optional>

namespace korvel::toolkit::ui {

// An image that fills a decorated box (behind its border), by fit and alignment.
struct DecorationImage {
  ImageProviderRef image;
  std::optional<BoxFit> fit;
  AlignmentGeometry alignment = Alignment::center;
  std::optional<ColorFilter> colorFilter;
  double opacity = 1.0;

  // Providers compare by their cache key: two providers of the same image are equal.
  bool operator==(const DecorationImage& o) const {
    const bool sameImage = image == o.image || (image && o.image && image->key() == o.image->key());
    return sameImage && fit == o.fit && alignment == o.alignment && colorFilter == o.colorFilter &&
           opacity == o.opacity;
  }
};

}  // namespace korvel::toolkit::ui
