#pragma once

// The sizes of the ring art for a ring box of side `size`: the ring image is drawn inside a
// margin of 32, so its side is the box's minus 64 (nothing for a box of 64 or less); the
// art, the glow, the inner disc and the halo are fractions of that side.

#include <algorithm>

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

struct RingArtGeometry {
  double image = 0;
  double art = 0;
  double glow = 0;
  double disc = 0;
  // The halo's base diameter, lowered so that its widest ring (1.44 times it) fits the box.
  double haloBase = 0;
};

constexpr RingArtGeometry ringArtGeometry(double size) {
  const double image = std::max(size - 64, 0.0);
  if (image <= 0) return {};
  return {.image = image,
          .art = 2 * 0.4403 * image,
          .glow = 0.96 * image,
          .disc = 0.86 * image,
          .haloBase = image * std::min(1.0, size / (1.44 * image))};
}

// The phase colours of the wash, the top light and the disc: green on, amber off, pale blue
// while a start or stop is under way.
constexpr toolkit::ui::Color ringPhaseColour(ConnectLabelPhase phase) {
  if (phase == ConnectLabelPhase::on) return toolkit::ui::Color(0xFF3DDC84);
  if (phase == ConnectLabelPhase::off) return toolkit::ui::Color(0xFFFFB454);
  return toolkit::ui::Color(0xFF9DB8F2);
}

}  // namespace korvel::app
