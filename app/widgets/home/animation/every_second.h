#pragma once

// EverySecond: shows what `builder` makes and redraws it once a second while the phase is on,
// so that a connected time counts. Off, connecting or disconnecting it has no timer.
//
//   EverySecond::create({.phase = phase, .builder = [](BuildContext& c) { return statusBlock(c); }})

#include <functional>

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct EverySecondProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  std::function<toolkit::ui::WidgetPtr(toolkit::ui::BuildContext&)> builder;
};

class EverySecond final
    : public toolkit::ui::PropsWidget<EverySecond, toolkit::ui::StatefulWidget, EverySecondProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
