/*
 * Observes presses and keys around the wrapped child and passes them to the client diagnostics.
 * The state registers a keyboard handler when it is created and removes it on disposal, while the
 * listener it builds delivers pointer events. Both routes ask DiagnosticTapTarget which control is
 * involved: a named control gives a recorded interaction, anything else only raises a count. The
 * callbacks capture the binding rather than the state, so the binding has to outlive them.
 */
#include "app/services/quality/interactions/diagnostic_interactions.h"

#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/interactions/diagnostic_tap_target.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/input/listener.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The unknown case and any value outside the enumerators both reach the final return. The results
// are string literals, so the pointers stay valid.
const char* kindName(ui::PointerDeviceKind kind) {
  switch (kind) {
    case ui::PointerDeviceKind::touch:
      return "touch";
    case ui::PointerDeviceKind::mouse:
      return "mouse";
    case ui::PointerDeviceKind::stylus:
      return "stylus";
    case ui::PointerDeviceKind::trackpad:
      return "trackpad";
    case ui::PointerDeviceKind::unknown:
      break;
  }
  return "unknown";
}

bool isNavigationKey(const ui::LogicalKey& key) {
  return key == ui::LogicalKey::arrowUp || key == ui::LogicalKey::arrowDown || key == ui::LogicalKey::arrowLeft ||
         key == ui::LogicalKey::arrowRight || key == ui::LogicalKey::tab || key == ui::LogicalKey::escape;
}

class DiagnosticInteractionsState final : public ui::State<DiagnosticInteractions> {
 public:
  void initState() override {
    _binding = &ui::WidgetsBinding::of(context());
    ui::WidgetsBinding* binding = _binding;
    // Returning false leaves the key unhandled for the rest of the application. The returned id
    // must be kept, since dispose needs it to remove the handler.
    _keyHandler = binding->service<ui::FocusManager>().keyboard().addHandler([binding](const ui::KeyEvent& event) {
      DiagnosticInteractions::observeKey(*binding, event);
      return false;
    });
  }

  void dispose() override {
    if (_binding != nullptr) {
      // Looks the focus manager up again and accepts that there may be none, in which case there
      // is nothing left to unregister from.
      if (ui::FocusManager* focus = _binding->findService<ui::FocusManager>()) focus->keyboard().removeHandler(_keyHandler);
    }
    _binding = nullptr;
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    ui::WidgetsBinding* binding = _binding;
    return ui::Listener::create({
        .onPointerDown = [binding](const ui::PointerEvent& event) { pointerDown(*binding, event); },
        .onPointerCancel =
            [](const ui::PointerEvent& event) {
              ClientDiagnostics::countInteraction(kindName(event.kind), "pointer_cancel");
            },
        .behavior = ui::HitTestBehavior::translucent,
        .child = widget().props.child,
    });
  }

 private:
  static void pointerDown(ui::WidgetsBinding& binding, const ui::PointerEvent& event) {
    try {
      const std::string kind = kindName(event.kind);
      // The control is looked up at the moment of the press, before the tap can change what is on
      // screen.
      if (std::optional<std::string> control = DiagnosticTapTarget::at(binding, event.position)) {
        ClientDiagnostics::recordInteraction({{"kind", kind}, {"action", "tap"}, {"control", *control}});
      } else {
        ClientDiagnostics::countInteraction(kind, "pointer_down");
      }
    } catch (...) {
      // The press goes on whatever the diagnostics do.
    }
  }

  ui::WidgetsBinding* _binding = nullptr;
  ui::HardwareKeyboard::HandlerId _keyHandler = 0;
};

}  // namespace

std::shared_ptr<ui::StateBase> DiagnosticInteractions::createState() const {
  return std::make_shared<DiagnosticInteractionsState>();
}

void DiagnosticInteractions::observeKey(ui::WidgetsBinding& binding, const ui::KeyEvent& event) {
  try {
    // Key releases and synthesized events are skipped, so one press is not reported a second time
    // when the key comes up.
    if (!event.isDown() || event.synthesized) return;
    const ui::LogicalKey& key = event.logicalKey;
    const bool activation = key == ui::LogicalKey::enter || key == ui::LogicalKey::select || key == ui::LogicalKey::space;
    const bool textInput = DiagnosticTapTarget::focusedIsTextInput(binding);
    std::optional<std::string> control;
    // Inside a text field Enter and Space are typing, so no control is looked up and the key ends
    // up counted as "input".
    if (activation && !textInput) control = DiagnosticTapTarget::focused(binding);
    if (control) {
      ClientDiagnostics::recordInteraction({{"kind", "keyboard"}, {"action", "activation"}, {"control", *control}});
      return;
    }
    // Navigation is tested first, so Tab counts as "navigation" even in a text field. A letter
    // gives "input"; Enter with no named control in focus gives "activation".
    const char* action = isNavigationKey(key) ? "navigation" : (!activation || textInput) ? "input" : "activation";
    ClientDiagnostics::countInteraction("keyboard", action);
  } catch (...) {
    // Keys go on whatever the diagnostics do.
  }
}

}  // namespace korvel::app
