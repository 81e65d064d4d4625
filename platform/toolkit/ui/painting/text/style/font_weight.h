#pragma once

namespace korvel::toolkit::ui {

// The thickness of glyphs, 100 (thin) to 900 (black) in steps of 100. Qt 6 uses the same
// scale, so the value goes straight into QFont::setWeight.
enum class FontWeight : int {
  w100 = 100,
  w200 = 200,
  w300 = 300,
  w400 = 400,
  w500 = 500,
  w600 = 600,
  w700 = 700,
  w800 = 800,
  w900 = 900,
  normal = w400,
  bold = w700,
};

// The nearest weight on the scale for any number (clamped into 100..900).
constexpr FontWeight fontWeightFromValue(int value) {
  const int clamped = value < 100 ? 100 : (value > 900 ? 900 : value);
  return FontWeight(((clamped + 50) / 100) * 100);
}

// Upright or slanted glyphs.
enum class FontStyle { normal, italic };

}  // namespace korvel::toolkit::ui
