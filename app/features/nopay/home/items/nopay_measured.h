#pragma once

// NopayMeasured: a box that reports its child's laid-out size after every frame in which it
// was built, so that the home page can lay its sheet out around the test drive's items.
//
//   NopayMeasured::create({.onSize = [&](ui::Size s) { hooks.guestRowMeasured(s.height); },
//                          .child = row});

#include <functional>

#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct NopayMeasuredProps {
  toolkit::ui::KeyRef key;
  std::function<void(toolkit::ui::Size)> onSize;
  toolkit::ui::WidgetPtr child;
};

class NopayMeasured final
    : public toolkit::ui::PropsWidget<NopayMeasured, toolkit::ui::StatefulWidget, NopayMeasuredProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
