#pragma once

// SplitExitDownCard: the home screen's card about split exits that are down (key
// "split-exit-card", at most 420 wide): the round route icon, the title
// ("split_exit_card_title" with the exit's place, or "split_exit_card_title_many" with the
// places joined by ", "; two lines at most), unless compact the body of the first exit's
// status ("split_exit_card_others" or "split_exit_card_rules" with the place of its via
// service; three lines at most), the close button (32) and, centred below, the primary pill
// "split_exit_card_button" (180 x 44, key "split-exit-card-open"). Each exit is reported once
// seen (reason "split_exit_unavailable").
//
//   SplitExitDownCard::create({.compact = compact, .onDismiss = dismissAll,
//                              .exits = downSplitExits(services), .services = services,
//                              .onOpen = openFirst})

#include <functional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitExitDownCardProps {
  toolkit::ui::KeyRef key;
  bool compact = false;
  std::function<void()> onDismiss;
  // The down exits, not empty.
  ActiveServiceList exits;
  // Every service of the account (the via services are looked up among them).
  ActiveServiceList services;
  std::function<void()> onOpen;
};

class SplitExitDownCard final
    : public toolkit::ui::PropsWidget<SplitExitDownCard, toolkit::ui::StatelessWidget, SplitExitDownCardProps> {
 public:
  static constexpr const char* kKey = "split-exit-card";
  static constexpr const char* kOpenKey = "split-exit-card-open";
  static constexpr const char* kReason = "split_exit_unavailable";
  static constexpr double kMaxWidth = 420;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The title of the card and of the strip: one exit's place, or all of them.
std::string splitExitDownTitle(toolkit::ui::BuildContext& context, const ActiveServiceList& exits);

}  // namespace korvel::app
