#pragma once

// ParentData: what a parent keeps on each child (its position, flex factor, ...). The parent
// makes the type it needs in setupParentData(child); subclasses add fields:
//   struct FlexParentData : BoxParentData { int flex = 0; FlexFit fit = FlexFit::tight; };
// Parent-data widgets (Positioned, Expanded) write into it through the widgets layer.

#include <string>

#include "platform/toolkit/ui/foundation/offset.h"

namespace korvel::toolkit::ui {

struct ParentData {
  virtual ~ParentData() = default;
  // A short description for diagnostics.
  virtual std::string describe() const { return {}; }
};

// The child's top-left corner in the parent's coordinates.
struct BoxParentData : ParentData {
  Offset offset;
  std::string describe() const override;
};

}  // namespace korvel::toolkit::ui
