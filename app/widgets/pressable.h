#pragma once

// pressable: the press and focus behaviour of the app's own drawn controls (tiles, offer
// rows, icon-and-text buttons): a tap, the remote's activation keys and a reader's tap run
// onPressed, wherever in the control's box the press lands; the control takes part in focus traversal and carries the TV focus ring with
// the given corner radius while it holds the focus. Without onPressed it is disabled.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct PressableOptions {
  std::function<void()> onPressed;
  double ringRadius = 0;
  // The control's name for readers; the child's own texts are then left out.
  std::optional<std::string> semanticLabel;
  // Focus when first shown (TV mode only, enabled only).
  bool tvAutofocus = false;
};

toolkit::ui::WidgetPtr pressable(PressableOptions options, toolkit::ui::WidgetPtr child);

}  // namespace korvel::app
