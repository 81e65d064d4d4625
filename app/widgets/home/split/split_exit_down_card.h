#pragma once

// SplitExitDownCard: the home card about split exits that are down, built of the split-exit
// card parts (app/widgets/split_exit): the round icon, the title and the places of the down
// exits, the close button (32) and the primary pill "split_exit_card_button" (44) that opens
// the first one's settings. Reported once visible (reason "split_exit_down", warning,
// banner).

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitExitDownCardProps {
  toolkit::ui::KeyRef key;
  bool compact = false;
  // The down exits' place names, in order.
  std::vector<std::string> places;
  std::function<void()> onDismiss;
  std::function<void()> onOpen;
};

class SplitExitDownCard final
    : public toolkit::ui::PropsWidget<SplitExitDownCard, toolkit::ui::StatelessWidget, SplitExitDownCardProps> {
 public:
  static constexpr const char* kOpenKey = "split-exit-card-open";
  static constexpr const char* kDismissKey = "split-exit-dismiss";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
