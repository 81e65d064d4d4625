#pragma once

// TonalPalette: the colours of one hue and colourfulness at every tone from 0 (black) to
// 100 (white), the building block of a seeded colour scheme.
//
//   TonalPalette primary = TonalPalette::fromColor(Color(0xFF3DDC84));
//   Color button = primary.tone(40), label = primary.tone(100);
//
// Method: the hue and saturation are HSL's; the tone is the CIE L* lightness (0..100). For
// a tone the palette searches the HSL lightness whose colour has exactly that L* (the
// relative luminance grows with HSL lightness at a fixed hue and saturation, so a
// bisection finds it). Tones are perceptual, unlike HSL lightness: tone 40 of a yellow is
// as dark as tone 40 of a blue, so two tones 50 or more apart always contrast well
// (tone 40 on tone 100 gives about 6.5 : 1, tone 20 on tone 80 about 7.7 : 1).

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::toolkit::ui {

struct HslColor {
  double hue = 0;         // degrees, 0..360
  double saturation = 0;  // 0..1
  double lightness = 0;   // 0..1

  static HslColor fromColor(Color c);
  Color toColor(double opacity = 1.0) const;
};

// The CIE L* (0..100) of a colour's relative luminance, and back.
double lstarFromLuminance(double y);
double luminanceFromLstar(double lstar);
// The WCAG contrast ratio of two opaque colours (1..21).
double contrastRatio(Color a, Color b);

class TonalPalette {
 public:
  TonalPalette(double hue, double saturation) : _hue(hue), _saturation(saturation) {}
  static TonalPalette fromColor(Color c);

  // The opaque colour of this palette with the given L* (clamped to 0..100).
  Color tone(double t) const;
  double hue() const { return _hue; }
  double saturation() const { return _saturation; }

 private:
  double _hue;
  double _saturation;
};

}  // namespace korvel::toolkit::ui
