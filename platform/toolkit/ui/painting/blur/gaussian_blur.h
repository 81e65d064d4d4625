#pragma once

#include <QImage>

namespace korvel::toolkit::ui {

// What a blur sees beyond the image's edges.
enum class BlurEdge {
  transparent,  // nothing: shapes fade out at the border (mask filters, shadows)
  clamp,        // the border pixels repeat (backdrop blur: the screen edge stays opaque)
};

// Blurs `image` in place with a Gaussian of the given standard deviations, in the image's own
// pixels. Works on premultiplied pixels (the image is converted to
// Format_ARGB32_Premultiplied when it is not), so colour never bleeds from transparent areas
// and the sum of every channel is kept (up to rounding, and except what spreads past a
// transparent edge). Small sigmas use an exact kernel; larger ones three box passes per axis,
// which match a Gaussian closely at a cost independent of sigma; wide ones (from 6 pixels)
// run on a copy scaled down along that axis and scaled back up smoothly, which a blur that
// wide cannot tell apart from the full-size result. A sigma <= 0 leaves that axis alone.
void gaussianBlur(QImage& image, double sigmaX, double sigmaY, BlurEdge edge = BlurEdge::transparent);

// How far (in the same pixels) a blur of `sigma` visibly reaches: 3 sigma, rounded up.
int blurExtent(double sigma);

// The sigma that a blur radius stands for in box shadows and similar decorations.
constexpr double convertRadiusToSigma(double radius) { return radius > 0 ? radius * 0.57735 + 0.5 : 0.0; }

}  // namespace korvel::toolkit::ui
