#pragma once

// DiagnosticInteractions: wraps the whole application content (just inside the root
// application view, so every screen, dialog and overlay is inside it) and reports how the
// user interacts with it, without taking part in hit testing or consuming keys:
//
//   DiagnosticInteractions::create({.child = app});
//
// A pointer down on a named control (DiagnosticTapTarget: "button", "toggle",
// "text_field", "tappable") records "ui_interaction" {"kind", "action": "tap", "control"};
// elsewhere it is counted as (kind, "pointer_down"); a pointer cancel as (kind,
// "pointer_cancel"). A real key-down of Enter, Select or Space on a focused control outside
// a text field records {"kind": "keyboard", "action": "activation", "control"}; other keys
// are counted as ("keyboard", "navigation") for arrows, Tab and Escape, ("keyboard",
// "input") for other keys or inside a text field, else ("keyboard", "activation"). The kind
// is the pointer device's: "touch", "mouse", "stylus", "trackpad" or "unknown".

#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {
class WidgetsBinding;
}

namespace korvel::app {

struct DiagnosticInteractionsProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class DiagnosticInteractions final
    : public toolkit::ui::PropsWidget<DiagnosticInteractions, toolkit::ui::StatefulWidget, DiagnosticInteractionsProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // What a key event tells the diagnostics (the keyboard handler's body). Never consumes it.
  static void observeKey(toolkit::ui::WidgetsBinding& binding, const toolkit::ui::KeyEvent& event);
};

}  // namespace korvel::app
