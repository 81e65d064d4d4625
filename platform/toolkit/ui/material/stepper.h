#pragma once

// Stepper: a vertical list of numbered steps; the current one shows its content and the
// continue / cancel buttons (their localised labels passed in).
//
//   Stepper::create({.steps = {{.title = Text::create({.data = tr("step_account")}), .content = form},
//                              {.title = ..., .state = StepState::complete}},
//                    .currentStep = _step, .onStepTapped = [&](int i) { ... },
//                    .onStepContinue = next, .onStepCancel = back,
//                    .continueLabel = tr("continue"), .cancelLabel = tr("cancel")})
//
// A step's circle shows its number, a tick when complete, "!" on error; disabled steps
// and a null onStepTapped take no taps on their header.

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

enum class StepState { indexed, complete, disabled, error };

struct Step {
  WidgetPtr title;
  WidgetPtr subtitle;
  WidgetPtr content;
  StepState state = StepState::indexed;
  bool isActive = false;
};

struct StepperProps {
  KeyRef key;
  std::vector<Step> steps;
  int currentStep = 0;
  std::function<void(int)> onStepTapped;
  std::function<void()> onStepContinue;  // null hides the button
  std::function<void()> onStepCancel;    // null hides the button
  std::string continueLabel = "Continue";
  std::string cancelLabel = "Cancel";
};

class Stepper final : public PropsWidget<Stepper, StatelessWidget, StepperProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
