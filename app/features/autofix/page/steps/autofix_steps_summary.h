#pragma once

// StepsSummary: the check-list folded into one tappable line once the check is over: "all
// steps done" with a details link, over a row of small glyphs with short captions (the
// network when it was measured, then the backend's steps). Keyed "autofix-steps-summary".
//
//   StepsSummary::create({.state = controller.state(), .facts = controller.facts(),
//                         .onTap = [this] { unfold(); }})

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/network/autofix_network_facts.h"
#include "app/models/autofix/autofix_state.h"
#include "app/models/autofix/autofix_step_key.h"
#include "app/models/autofix/autofix_step_state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct StepsSummaryProps {
  toolkit::ui::KeyRef key;
  std::optional<AutofixState> state;
  std::optional<AutofixNetworkFacts> facts;
  std::function<void()> onTap;
};

class StepsSummary final
    : public toolkit::ui::PropsWidget<StepsSummary, toolkit::ui::StatelessWidget, StepsSummaryProps> {
 public:
  static constexpr const char* kKey = "autofix-steps-summary";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The state a step key shows: its step's (skipped when none); for the node, the worse of
  // that and the local tunnel row's.
  static AutofixStepState summaryState(const StepsSummaryProps& props, AutofixStepKey key);

  // The columns in order: the caption key and state of each.
  struct Column {
    const char* captionKey;
    AutofixStepState state;
  };
  static std::vector<Column> columns(const StepsSummaryProps& props);
};

}  // namespace korvel::app::autofix_page
