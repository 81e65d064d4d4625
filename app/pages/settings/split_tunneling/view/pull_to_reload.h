#pragma once

// A scroll view that can be pulled down past its top to reload: the body scrolls even when
// it fits, and a drag that pulls it at least kPullDistance below its top calls onReload once
// the finger lets go.
//
//   pullToReload({.onReload = [] { reload(); }, .child = column})

#include <functional>

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct PullToReloadOptions {
  toolkit::ui::KeyRef key;
  toolkit::ui::EdgeInsets padding;
  std::function<void()> onReload;
  toolkit::ui::WidgetPtr child;
};

inline constexpr double kPullDistance = 72;

toolkit::ui::WidgetPtr pullToReload(PullToReloadOptions options);

}  // namespace korvel::app
