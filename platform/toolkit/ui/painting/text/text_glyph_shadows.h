#pragma once

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/painting/text/style/text_shadow.h"

#include <QGlyphRun>
#include <QList>

class QPainter;

namespace korvel::toolkit::ui {

// Draws laid-out glyphs (positions relative to `origin`) once more as `shadow`: in its
// colour, moved by its offset, blurred in device pixels when it has a blur radius.
void paintGlyphShadow(QPainter& painter, const QList<QGlyphRun>& glyphs, const TextShadow& shadow, Offset origin);

}  // namespace korvel::toolkit::ui
