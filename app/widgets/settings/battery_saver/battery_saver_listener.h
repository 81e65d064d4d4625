#pragma once

// BatterySaverListener: draws the battery saver's current state through its builder and
// draws it again whenever the state notifier changes; the entry and the sheet's switch row
// are made with it.
//
//   BatterySaverListener::create({.notifier = notifier,
//                                 .builder = [](BuildContext& c, const BatterySaverState& s) { ... }})

#include <functional>
#include <memory>

#include "app/widgets/settings/battery_saver/battery_saver.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BatterySaverListenerProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<BatterySaverNotifier> notifier;
  std::function<toolkit::ui::WidgetPtr(toolkit::ui::BuildContext&, const BatterySaverState&)> builder;
};

class BatterySaverListener final
    : public toolkit::ui::PropsWidget<BatterySaverListener, toolkit::ui::StatefulWidget, BatterySaverListenerProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
