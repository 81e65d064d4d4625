#pragma once

// Whether a user could really see an element right now, for tests and diagnostics that
// must not trust "it is in the tree".
//
//   if (!isReallyVisible(tester.element(find::text("Connected")))) ...
//   VisibilityCheck check = checkVisibility(context);
//   check.visible;  check.reason;     // "offstage (RenderOffstage)", "" when visible
//
// Visible means all of: mounted; on the current (top) route, or under no route; animations
// on (TickerMode); a render object that is attached and laid out with a non-empty size;
// every render ancestor paints it (no offstage or fully transparent ancestor); some part of
// it lies inside every ancestor's clip and inside the view. The first failing condition,
// in that order, is the reason.

#include <string>

#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::toolkit::ui {

struct VisibilityCheck {
  bool visible = false;
  // Why not, for a failure message; empty when visible.
  std::string reason;
};

VisibilityCheck checkVisibility(const BuildContext& context);
inline bool isReallyVisible(const BuildContext& context) { return checkVisibility(context).visible; }

}  // namespace korvel::toolkit::ui
