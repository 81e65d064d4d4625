#include "app/services/quality/diagnostic_interactions.h"

#include "platform/toolkit/ui/widgets/input/listener.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

int& presses() {
  static int n = 0;
  return n;
}

}  // namespace

ui::WidgetPtr DiagnosticInteractions::build(ui::BuildContext&) const {
  return ui::Listener::create({.onPointerDown = [](const ui::PointerEvent&) { ++presses(); },
                               .behavior = ui::HitTestBehavior::translucent,
                               .child = props.child});
}

int DiagnosticInteractions::count() { return presses(); }
void DiagnosticInteractions::resetCount() { presses() = 0; }

}  // namespace korvel::app
