#pragma once

#include <QPaintDevice>

namespace korvel::toolkit::ui {

// A paint device that is never painted on: text is shaped and measured against it, so that
// measures in logical pixels do not depend on the screen or image the text is painted on
// later. Fonts are sized in (fractional) points for it: pixels * 72 / textMeasureDpi().
//
// Its resolution is Qt's default font resolution and no other, because Qt scales absolute
// letter spacing by the integer quotient of a font's resolution and that default: at any
// other resolution the spacing would be lost or multiplied.
class TextMeasureDevice final : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  int metric(PaintDeviceMetric metric) const override;
};

// The one device every painter measures with (it has no state).
TextMeasureDevice& textMeasureDevice();

// The device's resolution in dots per inch.
int textMeasureDpi();

}  // namespace korvel::toolkit::ui
