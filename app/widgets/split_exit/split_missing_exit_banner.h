#pragma once

// SplitMissingExitBanner: the notice of split destinations whose exit is missing. An
// amber-tinted box (key "split-missing-banner") with a broken-link icon, the title
// "split_missing_title", the body "split_missing_body" and, at its end, the text button
// "split_missing_button" (key "split-missing-choose") that runs the choose action: amber with
// an action, grey and inert without one (while the screen is busy). Reported once seen
// (reason "split_missing_exit_rules", warning, banner, the configuration's service id), again
// when the number of missing destinations changes.
//
//   SplitMissingExitBanner::create({.missing = 2, .onChoose = choose, .serviceId = id})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitMissingExitBannerProps {
  toolkit::ui::KeyRef key;
  int missing = 0;
  std::function<void()> onChoose;
  std::optional<std::string> serviceId;
};

class SplitMissingExitBanner final
    : public toolkit::ui::PropsWidget<SplitMissingExitBanner, toolkit::ui::StatelessWidget, SplitMissingExitBannerProps> {
 public:
  static constexpr const char* kReason = "split_missing_exit_rules";
  static toolkit::ui::KeyRef boxKey();
  static toolkit::ui::KeyRef chooseKey();
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
