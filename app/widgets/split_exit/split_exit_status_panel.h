#pragma once

// SplitExitStatusPanel: what the settings of a service show while it is a split exit that is
// down (key "split-exit-panel", at most 420 wide): the round cloud-off icon with the title
// "split_exit_panel_title" and "split_exit_panel_meta" in amber, the body
// ("split_exit_panel_body_others" when the exit takes the split's other traffic, else
// "split_exit_panel_body", with the place of the via service), the heading
// "split_exit_steps_title" in capitals, one numbered row per step (SplitExitStep: the
// settings make them; without an action a step's button is disabled), and the footer
// "split_exit_panel_footer". Reported once seen (reason "split_exit_unavailable_panel",
// warning, banner, the service id, the place as identity).
//
//   SplitExitStatusPanel::create({.placeName = splitExitPlaceName(language, via), .serviceId = id,
//                                 .othersExit = status.othersExit(), .steps = steps})

#include <functional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/widgets/split_exit/split_exit_places.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitExitStep {
  std::string title;
  std::string text;
  std::string buttonLabel;
  // Empty: the button is drawn disabled.
  std::function<void()> onPressed;
  // The value key of the step's button.
  std::string elementKey;
};

struct SplitExitStatusPanelProps {
  toolkit::ui::KeyRef key;
  // The place of the service whose split sends traffic to this exit; empty when not known.
  std::string placeName;
  std::string serviceId;
  // The exit takes the split's other traffic (not only its rules).
  bool othersExit = false;
  std::vector<SplitExitStep> steps;
};

class SplitExitStatusPanel final
    : public toolkit::ui::PropsWidget<SplitExitStatusPanel, toolkit::ui::StatelessWidget, SplitExitStatusPanelProps> {
 public:
  static constexpr const char* kKey = "split-exit-panel";
  static constexpr const char* kReason = "split_exit_unavailable_panel";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
