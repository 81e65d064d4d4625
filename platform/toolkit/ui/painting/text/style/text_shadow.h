#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"

namespace korvel::toolkit::ui {

// A shadow cast by glyphs: the text drawn again in `color`, moved by `offset` and blurred
// by `blurRadius` (0 draws a sharp copy).
struct TextShadow {
  Color color = Color(0xFF000000);
  Offset offset;
  double blurRadius = 0;

  double blurSigma() const { return convertRadiusToSigma(blurRadius); }

  bool operator==(const TextShadow&) const = default;
};

}  // namespace korvel::toolkit::ui
