#pragma once

// The panel that a service's settings show while its split exit is down
// (SplitExitStatusPanel, key "split-exit-status-panel"): which exit the split goes through,
// whether the rest of the traffic leaves through it too, and up to three steps that may
// bring it back, each a title, a text and a button (SplitExitStep; no action: the button is
// disabled).
//
//   SplitExitStatusPanel::create({.placeName = splitExitPlaceName(language, via), .serviceId = id,
//                                 .othersExit = status.othersExit(), .steps = steps})
//
// splitExitPlaceName: the exit's city in the app language, else its location; empty without
// a service.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitExitStep {
  std::string title;
  std::string text;
  std::string buttonLabel;
  // Empty: the button is disabled.
  std::function<void()> action;
  // The button's key.
  std::string identifier;
};

struct SplitExitStatusPanelProps {
  toolkit::ui::KeyRef key;
  // The exit the split goes through; empty when it is not known.
  std::string placeName;
  std::string serviceId;
  // The rest of the traffic leaves through that exit too.
  bool othersExit = false;
  std::vector<SplitExitStep> steps;
};

class SplitExitStatusPanel final
    : public toolkit::ui::PropsWidget<SplitExitStatusPanel, toolkit::ui::StatelessWidget, SplitExitStatusPanelProps> {
 public:
  static constexpr const char* kKey = "split-exit-status-panel";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

std::string splitExitPlaceName(std::string_view language, const ActiveService* service);

}  // namespace korvel::app
