#pragma once

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/rrect.h"
#include "platform/toolkit/ui/painting/images/box_fit.h"
#include "platform/toolkit/ui/painting/color_filter.h"
#include "platform/toolkit/ui/painting/paint.h"

#include <QImage>

#include <optional>

namespace korvel::toolkit::ui {

class Canvas;

// How paintImage places an image in a rect.
struct ImagePaintOptions {
  // Image pixels per logical pixel (2 for a double-density image).
  double scale = 1.0;
  // Unset: scaleDown (natural size, shrunk to fit when too large).
  std::optional<BoxFit> fit;
  Alignment alignment = Alignment::center;
  std::optional<ColorFilter> colorFilter;
  double opacity = 1.0;
  // Radians, clockwise, about the rect's centre.
  double rotation = 0.0;
  // Clip to this rounded rect (anti-aliased) before drawing.
  std::optional<RRect> clip;
  bool flipHorizontally = false;
  FilterQuality filterQuality = FilterQuality::low;
};

// Paints the image into `rect` by the options: fitted by the box fit, placed by the
// alignment, cropped to the rect.
void paintImage(Canvas& canvas, const Rect& rect, const QImage& image, const ImagePaintOptions& options = {});

// The image painted in `color` only, wherever it is opaque (source-in), at the same size.
QImage tintedImage(const QImage& image, Color color);

}  // namespace korvel::toolkit::ui
