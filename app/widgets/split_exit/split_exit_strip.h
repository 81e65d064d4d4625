#pragma once

// SplitExitStrip: the one-line form of the down-exit card, under another home card (key
// "split-exit-strip", at most 420 wide): an amber route icon, the card's title on one line,
// "split_exit_card_button" in amber and the close button (28). The whole strip is one tap
// target (with the TV focus ring); each exit is reported once seen (reason
// "split_exit_unavailable").
//
//   SplitExitStrip::create({.exits = down, .onTap = openFirst, .onDismiss = dismissAll})

#include <functional>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitExitStripProps {
  toolkit::ui::KeyRef key;
  // The down exits, not empty.
  ActiveServiceList exits;
  std::function<void()> onTap;
  std::function<void()> onDismiss;
};

class SplitExitStrip final
    : public toolkit::ui::PropsWidget<SplitExitStrip, toolkit::ui::StatelessWidget, SplitExitStripProps> {
 public:
  static constexpr const char* kKey = "split-exit-strip";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
