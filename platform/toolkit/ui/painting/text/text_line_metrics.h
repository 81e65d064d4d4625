#pragma once

namespace korvel::toolkit::ui {

// The measures of one laid-out line, in logical pixels, relative to the painter's origin.
struct LineMetrics {
  int lineNumber = 0;
  bool hardBreak = false;  // the line ends at a line break in the text (or at the end)
  double ascent = 0;       // from the baseline up to the top of the line box
  double descent = 0;      // from the baseline down to the bottom of the line box
  double unscaledAscent = 0;  // the fonts' own ascent, before any line height is applied
  double height = 0;       // ascent + descent
  double width = 0;        // the width the glyphs take
  double left = 0;         // where the glyphs start, after alignment
  double baseline = 0;     // the baseline's distance from the top of the paragraph

  bool operator==(const LineMetrics&) const = default;
};

}  // namespace korvel::toolkit::ui
