#include "platform/toolkit/ui/painting/decoration/border.h"

#include "platform/toolkit/ui/painting/canvas.h"

#include <algorithm>

namespace korvel::toolkit::ui {
namespace {

// The ring a side's line covers: from the outline pushed out by its outset to the outline
// pulled in by its inset.
void paintRing(Canvas& canvas, const RRect& outline, const BorderSide& side, BoxShape shape) {
  if (shape == BoxShape::circle) {
    const Offset c = outline.center();
    const double r = outline.rect.shortestSide() / 2;
    const double mid = r + (side.strokeOutset() - side.strokeInset()) / 2;
    canvas.drawCircle(c, mid, side.toPaint());
    return;
  }
  const RRect outer = outline.inflate(side.strokeOutset());
  const RRect inner = outline.deflate(side.strokeInset());
  if (inner.isEmpty()) {
    canvas.drawRRect(outer, Paint::fill(side.color));
    return;
  }
  canvas.drawDRRect(outer, inner, Paint::fill(side.color));
}

}  // namespace

void Border::paint(Canvas& canvas, const Rect& rect, TextDirection direction, BoxShape shape,
                   const std::optional<BorderRadiusGeometry>& borderRadius) const {
  const RRect outline = (borderRadius && shape == BoxShape::rectangle)
                            ? borderRadius->resolve(direction).toRRect(rect)
                            : RRect::fromRect(rect);
  if (isUniform()) {
    if (top.isVisible()) paintRing(canvas, outline, top, shape);
    return;
  }
  // Each side owns the wedge from the centre out through its two corners (pushed far enough
  // out to hold any outset) and paints its ring clipped to that wedge.
  const Offset c = rect.center();
  const double reach = 2 * (std::max({top.width, right.width, bottom.width, left.width}) + 2);
  auto beyond = [&](Offset corner) {
    const Offset d = corner - c;
    const double len = d.distance();
    return len > 0 ? corner + d * (reach / len) : corner;
  };
  struct Wedge {
    const BorderSide* side;
    Offset a;
    Offset b;
  };
  const Wedge wedges[] = {
      {&top, rect.topLeft(), rect.topRight()},
      {&right, rect.topRight(), rect.bottomRight()},
      {&bottom, rect.bottomRight(), rect.bottomLeft()},
      {&left, rect.bottomLeft(), rect.topLeft()},
  };
  for (const Wedge& w : wedges) {
    if (!w.side->isVisible()) continue;
    Path wedge;
    wedge.addPolygon({c, beyond(w.a), beyond(w.b)}, true);
    canvas.save();
    canvas.clipPath(wedge);
    paintRing(canvas, outline, *w.side, shape);
    canvas.restore();
  }
}

}  // namespace korvel::toolkit::ui
