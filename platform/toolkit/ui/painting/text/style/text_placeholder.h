#pragma once

#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/painting/text/style/text_baseline.h"

#include <optional>

namespace korvel::toolkit::ui {

// How an inline box sits on its line.
enum class PlaceholderAlignment {
  baseline,       // its baseline (baselineOffset below its top) on the line's baseline
  aboveBaseline,  // its bottom on the baseline
  belowBaseline,  // its top on the baseline
  top,            // its top at the top of the line's text
  bottom,         // its bottom at the bottom of the line's text
  middle,         // its middle at the middle of the line's text
};

// Marks a span as room for an inline box that the layer above lays out (a badge after a
// title, say). The box's size comes from TextPainter::setPlaceholderDimensions.
struct TextPlaceholder {
  PlaceholderAlignment alignment = PlaceholderAlignment::bottom;
  TextBaseline baseline = TextBaseline::alphabetic;

  bool operator==(const TextPlaceholder&) const = default;
};

// The laid-out size of one inline box, and for baseline alignment the distance from its top
// to its baseline (unset: its bottom).
struct PlaceholderDimensions {
  Size size;
  std::optional<double> baselineOffset;

  bool operator==(const PlaceholderDimensions&) const = default;
};

}  // namespace korvel::toolkit::ui
