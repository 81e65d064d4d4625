#pragma once

// NopayFocusRing: a focusable, tappable area of the test drive's screens. A tap, the
// keyboard's activation keys and a platform activation run onTap; while the keyboard focus
// highlight is on it, a 2-pixel white border with the given corner radius is drawn over the
// child (not around it, so the layout never moves).
//
//   NopayFocusRing::create({.onTap = open, .borderRadius = 18, .child = card})

#include <functional>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayFocusRingProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onTap;
  double borderRadius = 12;
  // Take the focus when first shown.
  bool autofocus = false;
  toolkit::ui::WidgetPtr child;
};

class NopayFocusRing final
    : public toolkit::ui::PropsWidget<NopayFocusRing, toolkit::ui::StatefulWidget, NopayFocusRingProps> {
 public:
  static constexpr double kBorderWidth = 2;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
