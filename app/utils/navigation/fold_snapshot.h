#pragma once

// FoldSnapshot: the fold regions of the screen, in screen coordinates: `division` (hinges or
// folds that divide the screen) and `occlusion` (areas the hardware hides). Equal when both
// lists are equal element by element, in order.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/toolkit/ui/foundation/rect.h"

namespace korvel::app {

struct FoldSnapshot {
  std::vector<toolkit::ui::Rect> division;
  std::vector<toolkit::ui::Rect> occlusion;

  bool empty() const { return division.empty() && occlusion.empty(); }
  bool operator==(const FoldSnapshot&) const = default;
  std::size_t hash() const;
  // "FoldSnapshot(division: [...], occlusion: [...])".
  std::string toString() const;
};

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::FoldSnapshot> {
  std::size_t operator()(const korvel::app::FoldSnapshot& s) const { return s.hash(); }
};
