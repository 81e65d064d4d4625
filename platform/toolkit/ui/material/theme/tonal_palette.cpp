#include "platform/toolkit/ui/material/theme/tonal_palette.h"

#include <algorithm>
#include <cmath>

namespace korvel::toolkit::ui {

HslColor HslColor::fromColor(Color c) {
  const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
  const double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
  const double delta = maxC - minC;
  HslColor hsl;
  hsl.lightness = (maxC + minC) / 2;
  if (delta <= 0) return hsl;
  hsl.saturation = delta / (1 - std::abs(2 * hsl.lightness - 1));
  double h;
  if (maxC == r) {
    h = std::fmod((g - b) / delta, 6.0);
  } else if (maxC == g) {
    h = (b - r) / delta + 2;
  } else {
    h = (r - g) / delta + 4;
  }
  hsl.hue = std::fmod(h * 60 + 360, 360);
  return hsl;
}

Color HslColor::toColor(double opacity) const {
  const double s = std::clamp(saturation, 0.0, 1.0), l = std::clamp(lightness, 0.0, 1.0);
  const double chroma = (1 - std::abs(2 * l - 1)) * s;
  const double h = std::fmod(std::fmod(hue, 360) + 360, 360) / 60;
  const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) { r = chroma; g = x; }
  else if (h < 2) { r = x; g = chroma; }
  else if (h < 3) { g = chroma; b = x; }
  else if (h < 4) { g = x; b = chroma; }
  else if (h < 5) { r = x; b = chroma; }
  else { r = chroma; b = x; }
  const double m = l - chroma / 2;
  auto to8 = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return Color::fromARGB(int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)), to8(r + m), to8(g + m), to8(b + m));
}

double lstarFromLuminance(double y) {
  y = std::clamp(y, 0.0, 1.0);
  return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0;
}

double luminanceFromLstar(double lstar) {
  lstar = std::clamp(lstar, 0.0, 100.0);
  if (lstar > 8.0) {
    const double f = (lstar + 16.0) / 116.0;
    return f * f * f;
  }
  return lstar * 27.0 / 24389.0;
}

double contrastRatio(Color a, Color b) {
  const double la = a.computeLuminance(), lb = b.computeLuminance();
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TonalPalette TonalPalette::fromColor(Color c) {
  const HslColor hsl = HslColor::fromColor(c);
  return TonalPalette(hsl.hue, hsl.saturation);
}

Color TonalPalette::tone(double t) const {
  t = std::clamp(t, 0.0, 100.0);
  if (t <= 0) return Color(0xFF000000);
  if (t >= 100) return Color(0xFFFFFFFF);
  const double target = luminanceFromLstar(t);
  double lo = 0, hi = 1;
  for (int i = 0; i < 32; ++i) {
    const double mid = (lo + hi) / 2;
    if (HslColor{_hue, _saturation, mid}.toColor().computeLuminance() < target) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return HslColor{_hue, _saturation, (lo + hi) / 2}.toColor();
}

}  // namespace korvel::toolkit::ui
