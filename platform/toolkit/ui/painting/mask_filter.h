#pragma once

namespace korvel::toolkit::ui {

// Which part of a blurred shape is kept.
enum class BlurStyle {
  normal,  // the blurred shape, inside and out
  solid,   // the shape itself, with the blur outside it
  outer,   // only the blur outside the shape
  inner,   // only the blur inside the shape
};

// A Gaussian blur of what a paint draws; sigma in the canvas's local units (it scales with the
// canvas transform and the device-pixel ratio).
struct MaskFilter {
  BlurStyle style = BlurStyle::normal;
  double sigma = 0;

  static constexpr MaskFilter blur(BlurStyle style, double sigma) { return {style, sigma}; }
  constexpr bool operator==(const MaskFilter&) const = default;
};

}  // namespace korvel::toolkit::ui
