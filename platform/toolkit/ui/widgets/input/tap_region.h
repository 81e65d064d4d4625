#pragma once

// TapRegion: tells its child about presses that land outside it — how a text field drops
// the focus when the user taps elsewhere on the page.
//
//   TapRegion::create({.onTapOutside = [&](const PointerEvent&) { node->unfocus(); },
//                      .child = field});
//
// Every pointer down in the view is seen (whatever else handles it), and one outside the
// child's box on screen calls onTapOutside. A region not laid out yet sees none.

#include <functional>

#include "platform/toolkit/ui/gestures/pointer_event.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct TapRegionProps {
  KeyRef key;
  bool enabled = true;
  std::function<void(const PointerEvent&)> onTapOutside;
  std::function<void(const PointerEvent&)> onTapInside;
  WidgetPtr child;
};

class TapRegion final : public PropsWidget<TapRegion, StatefulWidget, TapRegionProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
