#pragma once

// StepGlyph: the mark of one step's state in a square box: an empty ring while pending, a
// spinner while running, a tick, an exclamation mark or a cross in a filled circle for ok,
// warn and fail, a minus in a ring when skipped. The glyph is keyed by the state's name
// ("pending", "running", "ok", "warn", "fail", "skipped"), and a change of state scales the
// old glyph out and the new one in.
//
//   StepGlyph::create({.state = step.state, .size = 26})   // check rows
//   StepGlyph::create({.state = AutofixStepState::ok, .size = 20})   // summary, apply progress

#include "app/models/autofix/autofix_step_state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct StepGlyphProps {
  toolkit::ui::KeyRef key;
  AutofixStepState state;
  // Edge of the glyph's box.
  double size = 26;
};

class StepGlyph final : public toolkit::ui::PropsWidget<StepGlyph, toolkit::ui::StatelessWidget, StepGlyphProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::autofix_page
