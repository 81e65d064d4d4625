#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/style/font_weight.h"
#include "platform/toolkit/ui/painting/text/style/text_decoration.h"
#include "platform/toolkit/ui/painting/text/style/text_shadow.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace korvel::toolkit::ui {

// How a run of text looks. Every field is optional: an unset field is inherited from the
// enclosing span's style (see merge), and the painter fills what is still unset with its
// defaults (14 logical pixels, weight 400, opaque black, the registry's default family).
struct TextStyle {
  std::optional<Color> color;
  std::optional<std::string> fontFamily;
  // Families tried, in order, for characters the main family lacks (before the registry's
  // script fallbacks).
  std::optional<std::vector<std::string>> fontFamilyFallback;
  std::optional<double> fontSize;  // logical pixels
  std::optional<FontWeight> fontWeight;
  std::optional<FontStyle> fontStyle;
  std::optional<double> letterSpacing;  // extra logical pixels after every glyph
  std::optional<double> wordSpacing;    // extra logical pixels after every space
  // Line height as a multiple of the font size; unset uses the font's own ascent + descent.
  std::optional<double> height;
  std::optional<TextDecoration> decoration;
  std::optional<Color> decorationColor;  // underline colour; unset uses the text colour
  std::optional<std::vector<TextShadow>> shadows;

  // This style with every field that `other` sets taken from `other`.
  TextStyle merge(const TextStyle& other) const;
  // The same as merge; reads better where the argument lists a few changes.
  TextStyle copyWith(const TextStyle& changes) const { return merge(changes); }

  // Chainable single-field changes for building styles in code.
  TextStyle withColor(Color c) const;
  TextStyle withFontSize(double size) const;
  TextStyle withFontWeight(FontWeight weight) const;
  TextStyle withFontFamily(std::string family) const;
  TextStyle withHeight(double multiplier) const;

  bool operator==(const TextStyle&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TextStyle& style);

}  // namespace korvel::toolkit::ui
