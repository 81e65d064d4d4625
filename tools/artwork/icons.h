#pragma once

// The small button images, each drawn to fill a square image of any side.

#include <QImage>

namespace korvel::artwork {

// A filled accent disc with a white check mark: the selected offer or location.
void drawFilledCheck(QImage& image);
// An empty ring in the muted colour: the offer that is not selected.
void drawOpenTick(QImage& image);
// A white circular arrow, balanced on its centre so that it can turn in place.
void drawRefresh(QImage& image);
// A white tray with an arrow rising out of it.
void drawShare(QImage& image);

}  // namespace korvel::artwork
