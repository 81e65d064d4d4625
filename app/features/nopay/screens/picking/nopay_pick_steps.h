#pragma once

// The picking page's card of steps: search, choose, connect (or entry and exit for a pair)
// and checks, each with its state, title and detail as the pick view gives them, drawn as a
// marker column (a check in a tinted circle, a small spinner, an empty ring) joined by a
// vertical line and a text column. Only the picking page includes this header.
//
//   std::vector<StepData> steps = pickSteps(view.pick, view.entryHome, texts);
//   steps.front().body = probeList;                // the page adds the bodies
//   Steps::create({.steps = std::move(steps)})

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/events/feed/nopay_pick_view.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::nopay_picking {

enum class StepState { done, active, waiting };

struct StepData {
  StepState state = StepState::waiting;
  std::string title;
  std::optional<std::string> detail;
  // The colour of the detail text.
  toolkit::ui::Color accent;
  toolkit::ui::WidgetPtr body;
};

// The steps of `pick` without bodies: search, choose, then entry and exit for a pair or
// connect otherwise, then checks. `pairExact`: the pair's entry lies in the user's own
// country.
std::vector<StepData> pickSteps(const NopayPickView& pick, bool pairExact, const toolkit::l10n::Localizations& texts);

struct StepProps {
  toolkit::ui::KeyRef key;
  StepData data;
  // Not the last step: a line runs down from the marker to the next one.
  bool line = false;
};

class Step final : public toolkit::ui::PropsWidget<Step, toolkit::ui::StatelessWidget, StepProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct StepsProps {
  toolkit::ui::KeyRef key;
  std::vector<StepData> steps;
};

// The card of the steps, in order.
class Steps final : public toolkit::ui::PropsWidget<Steps, toolkit::ui::StatelessWidget, StepsProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::nopay_picking
