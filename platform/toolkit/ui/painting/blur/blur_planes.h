#pragma once

// BlurPlanes: the working copy of an image while it is blurred. Premultiplied channels in
// 8.8 fixed point (value * 256 in 16 bits), 4 per pixel in the order of the pixel's bytes
// from low to high (blue, green, red, alpha), so that the passes of a blur do not round to
// whole levels between them: faint wide tails (the fringe of a shadow) would otherwise
// round away.
//
// A wide blur leaves no detail finer than a few pixels, so it may run on a smaller copy:
// loadScaledDown gathers blocks of factorX x factorY pixels (each pixel shared between the
// nearest blocks by its distance), storeScaledUp puts the result back with bilinear
// interpolation, pixel centres aligned (no shift). With factors 1 both are plain
// conversions.

#include <QImage>

#include <cstdint>
#include <vector>

#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"

namespace korvel::toolkit::ui::detail {

struct BlurPlanes {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> values;  // width * height * 4, row by row

  void resize(int w, int h);
  std::uint16_t* row(int y) { return values.data() + std::size_t(y) * width * 4; }
  const std::uint16_t* row(int y) const { return values.data() + std::size_t(y) * width * 4; }
};

// `image` must be Format_ARGB32_Premultiplied. A block that reaches past the image's edge
// counts what `edge` puts there: nothing (transparent) or copies of the border pixels
// (clamp). `margin` blocks more are added on each side of an axis, so that the copy's blur
// sees past the edge what the full image's would (blocks of border pixels, not the border
// block's average) and scaling up has something to interpolate towards.
struct ScaleDown {
  int factorX = 1;
  int factorY = 1;
  int marginX = 0;
  int marginY = 0;
};
void loadScaledDown(const QImage& image, const ScaleDown& scale, BlurEdge edge, BlurPlanes& out);

// Writes `planes` over all of `image` (Format_ARGB32_Premultiplied), whose size is the one
// loadScaledDown was given with the same `scale`.
void storeScaledUp(const BlurPlanes& planes, const ScaleDown& scale, QImage& image);

}  // namespace korvel::toolkit::ui::detail
