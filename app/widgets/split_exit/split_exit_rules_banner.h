#pragma once

// SplitExitRulesBanner: on the location split page, the exits of the split that are down
// (key "split-exit-rules-banner"): per exit, in order, an amber warning sign and
// "split_exit_rules_banner" with the exit's place and the place of its via service, then an
// end-aligned text button "split_exit_card_button" (key "split-exit-rules-open-" and the
// exit's id) that opens that exit. Each exit is reported once seen (reason
// "split_exit_unavailable_rules").
//
//   SplitExitRulesBanner::create({.exits = downSplitExits(services), .services = services,
//                                 .onOpen = [](const ActiveServicePtr& exit) { openSettings(exit); }})

#include <functional>
#include <string>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitExitRulesBannerProps {
  toolkit::ui::KeyRef key;
  // The down exits, not empty.
  ActiveServiceList exits;
  // Every service of the account (the via services are looked up among them).
  ActiveServiceList services;
  // Given the tapped exit.
  std::function<void(const ActiveServicePtr&)> onOpen;
};

class SplitExitRulesBanner final
    : public toolkit::ui::PropsWidget<SplitExitRulesBanner, toolkit::ui::StatelessWidget, SplitExitRulesBannerProps> {
 public:
  static constexpr const char* kKey = "split-exit-rules-banner";
  static constexpr const char* kReason = "split_exit_unavailable_rules";
  static toolkit::ui::KeyRef openKey(const std::string& exitId);
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
