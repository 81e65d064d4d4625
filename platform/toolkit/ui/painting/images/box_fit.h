#pragma once

#include "platform/toolkit/ui/foundation/size.h"

namespace korvel::toolkit::ui {

// How content of one size is fitted into a box of another.
enum class BoxFit {
  fill,       // stretch to the box, ignoring the aspect ratio
  contain,    // as large as possible while wholly inside the box
  cover,      // as small as possible while covering the whole box (cropping)
  fitWidth,   // the full width, cropping or leaving room vertically
  fitHeight,  // the full height
  none,       // natural size, cropped to the box
  scaleDown,  // like contain, but never enlarged
};

// The part of the input that shows (`source`, in input units) and the size it is drawn at
// in the box (`destination`).
struct FittedSizes {
  Size source;
  Size destination;
  bool operator==(const FittedSizes&) const = default;
};

FittedSizes applyBoxFit(BoxFit fit, Size input, Size output);

}  // namespace korvel::toolkit::ui
