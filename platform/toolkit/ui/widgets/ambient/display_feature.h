#pragma once

#include "platform/toolkit/ui/foundation/rect.h"

namespace korvel::toolkit::ui {

// A physical feature of the display that content should avoid or lay out around: the hinge
// or fold of a foldable screen, or a camera cut-out. Bounds are in logical view coordinates.
struct DisplayFeature {
  enum class Type { unknown, fold, hinge, cutout };
  enum class State { unknown, postureFlat, postureHalfOpened };

  Rect bounds;
  Type type = Type::unknown;
  State state = State::unknown;
  bool operator==(const DisplayFeature&) const = default;
};

}  // namespace korvel::toolkit::ui
