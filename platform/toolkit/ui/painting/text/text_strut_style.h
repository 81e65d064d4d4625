#pragma once

#include <optional>
#include <string>

namespace korvel::toolkit::ui {

// A minimum line box that every line of a paragraph gets whatever its text: the ascent and
// descent of `fontFamily` at `fontSize`, stretched to `height` times the font size when set,
// with `leading` times the font size added half above and half below. With
// `forceStrutHeight` every line is exactly the strut, however tall its glyphs.
struct StrutStyle {
  std::optional<std::string> fontFamily;
  std::optional<double> fontSize;
  std::optional<double> height;
  std::optional<double> leading;
  bool forceStrutHeight = false;

  bool operator==(const StrutStyle&) const = default;
};

}  // namespace korvel::toolkit::ui
