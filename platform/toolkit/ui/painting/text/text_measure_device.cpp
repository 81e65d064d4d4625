#include "platform/toolkit/ui/painting/text/text_measure_device.h"

// Qt's default font resolution (the primary screen's logical dpi, or 96 with AA_Use96Dpi).
// Exported by Qt GUI but declared only in its private headers, which are not installed.
int qt_defaultDpiY();

namespace korvel::toolkit::ui {

int textMeasureDpi() { return qt_defaultDpiY(); }

int TextMeasureDevice::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return textMeasureDpi();
    case PdmWidth:
    case PdmHeight:
      return 1 << 20;
    case PdmWidthMM:
    case PdmHeightMM:
      return int((1 << 20) * 25.4 / textMeasureDpi());
    case PdmNumColors:
      return 1 << 24;
    case PdmDepth:
      return 32;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return int(devicePixelRatioFScale());
    default:
      return QPaintDevice::metric(metric);
  }
}

TextMeasureDevice& textMeasureDevice() {
  static TextMeasureDevice device;
  return device;
}

}  // namespace korvel::toolkit::ui
