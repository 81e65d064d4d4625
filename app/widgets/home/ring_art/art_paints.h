#pragma once

// What the ring art's painters share: the colours of their common palette and a blurred
// copy of a paint.
//
//   canvas.drawCircle(centre, r, art::blurred(ui::Paint::fill(art::kGreen.withOpacity(0.4)), 2));

#include <numbers>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/mask_filter.h"
#include "platform/toolkit/ui/painting/paint.h"

namespace korvel::app::art {

inline constexpr double kPi = std::numbers::pi;
inline constexpr toolkit::ui::Color kGreen{0xFF5BE3A8};
inline constexpr toolkit::ui::Color kCyan{0xFF6FE3F0};
inline constexpr toolkit::ui::Color kGridBlue{0xFF8FB4FF};
inline constexpr toolkit::ui::Color kDeepBlue{0xFF4265E8};
inline constexpr toolkit::ui::Color kWhite{0xFFFFFFFF};

// The paint with a normal blur of the given sigma.
inline toolkit::ui::Paint blurred(toolkit::ui::Paint paint, double sigma) {
  paint.maskFilter = toolkit::ui::MaskFilter::blur(toolkit::ui::BlurStyle::normal, sigma);
  return paint;
}

}  // namespace korvel::app::art
