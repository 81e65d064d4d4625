#pragma once

#include <QColor>

#include <cstdint>
#include <iosfwd>

namespace korvel::toolkit::ui {

// A 32-bit colour in sRGB, 0xAARRGGBB, not premultiplied: Color(0xFF3DDC84).
class Color {
 public:
  constexpr Color() = default;  // fully transparent black
  constexpr explicit Color(std::uint32_t argb) : _value(argb) {}

  // Channels are clamped into 0..255.
  static constexpr Color fromARGB(int a, int r, int g, int b) {
    return Color((std::uint32_t(clamp8(a)) << 24) | (std::uint32_t(clamp8(r)) << 16) |
                 (std::uint32_t(clamp8(g)) << 8) | std::uint32_t(clamp8(b)));
  }
  // Opacity in 0..1 (clamped).
  static constexpr Color fromRGBO(int r, int g, int b, double opacity) {
    return fromARGB(alphaFromOpacity(opacity), r, g, b);
  }
  static Color fromQColor(const QColor& c) { return Color(c.rgba()); }

  constexpr std::uint32_t value() const { return _value; }
  constexpr int alpha() const { return int((_value >> 24) & 0xFF); }
  constexpr int red() const { return int((_value >> 16) & 0xFF); }
  constexpr int green() const { return int((_value >> 8) & 0xFF); }
  constexpr int blue() const { return int(_value & 0xFF); }
  constexpr double opacity() const { return alpha() / 255.0; }
  constexpr bool isTransparent() const { return alpha() == 0; }
  constexpr bool isOpaque() const { return alpha() == 255; }

  constexpr Color withAlpha(int a) const { return fromARGB(a, red(), green(), blue()); }
  constexpr Color withOpacity(double opacity) const { return withAlpha(alphaFromOpacity(opacity)); }
  constexpr Color withRed(int r) const { return fromARGB(alpha(), r, green(), blue()); }
  constexpr Color withGreen(int g) const { return fromARGB(alpha(), red(), g, blue()); }
  constexpr Color withBlue(int b) const { return fromARGB(alpha(), red(), green(), b); }
  // This colour with its alpha multiplied by `factor` (0..1): how opacity layers combine.
  constexpr Color scaleAlpha(double factor) const { return withAlpha(roundToInt(alpha() * factor)); }

  // The same colour premultiplied by its alpha, as 0xAARRGGBB (QImage's premultiplied pixels).
  std::uint32_t premultiplied() const;
  // Relative luminance 0..1 (sRGB channels linearised), for picking a readable text colour.
  double computeLuminance() const;

  // Channel-wise interpolation, t clamped to [0, 1] for the result's channels.
  static Color lerp(Color a, Color b, double t);
  // `foreground` composited over `background` (source-over).
  static Color alphaBlend(Color foreground, Color background);

  QColor toQColor() const { return QColor::fromRgba(_value); }

  constexpr bool operator==(const Color&) const = default;

 private:
  static constexpr int clamp8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
  static constexpr int roundToInt(double v) { return int(v + (v >= 0 ? 0.5 : -0.5)); }
  static constexpr int alphaFromOpacity(double opacity) {
    return roundToInt((opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity)) * 255.0);
  }

  std::uint32_t _value = 0;
};

std::ostream& operator<<(std::ostream& out, const Color& c);

}  // namespace korvel::toolkit::ui
