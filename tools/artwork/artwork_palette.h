#pragma once

// The colours the artwork is drawn in: the app's page, splash and accent colours and the
// lighter blues that go with them.

#include <QColor>

namespace korvel::artwork {

inline QColor pageBase() { return QColor(0x0A, 0x12, 0x20); }
inline QColor splashBase() { return QColor(0x0B, 0x17, 0x30); }
inline QColor accent() { return QColor(0x3D, 0x7B, 0xFF); }
inline QColor accentLight() { return QColor(0x7F, 0xB2, 0xFF); }
inline QColor mutedBlue() { return QColor(0x6F, 0x8F, 0xD6); }
inline QColor muted() { return QColor(0x8A, 0x97, 0xB3); }
inline QColor deepViolet() { return QColor(0x3A, 0x2A, 0x8C); }
inline QColor white() { return QColor(0xFF, 0xFF, 0xFF); }

// `colour` at `alpha` (0..1).
inline QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

}  // namespace korvel::artwork
