#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"
#include "platform/toolkit/ui/painting/mask_filter.h"
#include "platform/toolkit/ui/painting/paint.h"

#include <algorithm>
#include <vector>

namespace korvel::toolkit::ui {

// A shadow cast by a box: its shape moved by `offset`, grown by `spreadRadius` on every side
// and blurred. The blur radius converts to a Gaussian sigma of blurRadius * 0.57735 + 0.5.
struct BoxShadow {
  Color color{0xFF000000};
  Offset offset;
  double blurRadius = 0;
  double spreadRadius = 0;
  BlurStyle blurStyle = BlurStyle::normal;

  double blurSigma() const { return convertRadiusToSigma(blurRadius); }
  // The fill paint of the shadow's shape: its colour, blurred when the radius is positive.
  Paint toPaint() const {
    Paint p = Paint::fill(color);
    if (blurRadius > 0) p.maskFilter = MaskFilter::blur(blurStyle, blurSigma());
    return p;
  }

  BoxShadow scale(double t) const { return {color, offset * t, blurRadius * t, spreadRadius * t, blurStyle}; }
  bool operator==(const BoxShadow&) const = default;

  static BoxShadow lerp(const BoxShadow& a, const BoxShadow& b, double t) {
    return {Color::lerp(a.color, b.color, t), Offset::lerp(a.offset, b.offset, t),
            std::max(0.0, lerpDouble(a.blurRadius, b.blurRadius, t)), lerpDouble(a.spreadRadius, b.spreadRadius, t),
            t < 0.5 ? a.blurStyle : b.blurStyle};
  }
  // Pairwise; a shadow missing on one side fades in (or out) in its own shape.
  static std::vector<BoxShadow> lerpList(const std::vector<BoxShadow>& a, const std::vector<BoxShadow>& b, double t);
};

}  // namespace korvel::toolkit::ui
