/*
 * Traces the rounded outline of the whole box, cuts it into dashes and strokes them as one path.
 * The dash geometry needs no canvas, so it can be measured apart from painting.
 */
#include "app/widgets/home/status/dashed_border.h"

#include "platform/toolkit/ui/foundation/rrect.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/painting/path_metrics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::Path DashedBorderPainter::dashes(ui::Size size) const {
  const ui::Path outline = ui::Path::fromRRect(
      ui::RRect::fromRectAndRadius(ui::Rect::fromLTWH(0, 0, size.width, size.height), ui::Radius{_radius, _radius}));
  return ui::dashPath(outline, {kDash, kGap});
}

void DashedBorderPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  canvas.drawPath(dashes(size), ui::Paint::stroke(_color, kStroke));
}

// The cast needs the old delegate to be a DashedBorderPainter too.
bool DashedBorderPainter::shouldRepaint(const ui::CustomPainter& oldDelegate) const {
  return static_cast<const DashedBorderPainter&>(oldDelegate)._color != _color;
}

}  // namespace korvel::app
