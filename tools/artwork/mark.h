#pragma once

// The product mark: a shield with a rounded top, filled with the accent gradient, bearing a
// white "K" of three rounded strokes. Drawn into any rectangle whose width is 0.75 of its
// height (the mark is centred when the rectangle has another shape).

#include <QPainter>
#include <QRectF>

namespace korvel::artwork {

void drawMark(QPainter& painter, const QRectF& box);

}  // namespace korvel::artwork
