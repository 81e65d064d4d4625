#pragma once

// SplitMissingExitCard: the home screen's card of a split whose exits the account no longer
// has (key "split-missing-card", at most 420 wide): the round broken-link icon, the title
// "split_missing_title" (two lines at most), unless compact the body "split_missing_body"
// (three lines at most), the close button (32) and, centred below, the primary pill
// "split_missing_button" (220 x 44, key "split-missing-card-open"). Reported once seen
// (reason "split_missing_exit", warning, banner, the split's service id).
//
//   SplitMissingExitCard::create({.onOpen = open, .onDismiss = [] { watch.dismiss(); },
//                                 .compact = compact, .serviceId = watch.entry()})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitMissingExitCardProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onOpen;
  std::function<void()> onDismiss;
  bool compact = false;
  // The service whose split names the missing exits.
  std::string serviceId;
};

class SplitMissingExitCard final
    : public toolkit::ui::PropsWidget<SplitMissingExitCard, toolkit::ui::StatelessWidget, SplitMissingExitCardProps> {
 public:
  static constexpr const char* kKey = "split-missing-card";
  static constexpr const char* kOpenKey = "split-missing-card-open";
  static constexpr const char* kReason = "split_missing_exit";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
