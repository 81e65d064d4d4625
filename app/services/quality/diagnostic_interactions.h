#pragma once

// DiagnosticInteractions: a wrapper around the application's screens that counts the user's
// interactions (pointer presses anywhere in it) for diagnostics; the child is shown
// unchanged.
//
//   DiagnosticInteractions::create({.child = app});
//   int n = DiagnosticInteractions::count();

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct DiagnosticInteractionsProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class DiagnosticInteractions final
    : public toolkit::ui::PropsWidget<DiagnosticInteractions, toolkit::ui::StatelessWidget, DiagnosticInteractionsProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // Presses counted in this run.
  static int count();
  static void resetCount();
};

}  // namespace korvel::app
