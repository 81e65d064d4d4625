#include "app/features/nopay/pick/picker/nopay_pick_lifecycle.h"

namespace korvel::app {

NopayPickLifecycle::~NopayPickLifecycle() {
  if (_binding != nullptr) _binding->removeObserver(this);
}

void NopayPickLifecycle::attach(toolkit::ui::WidgetsBinding* binding) {
  if (_binding != nullptr || binding == nullptr) return;
  _binding = binding;
  _binding->addObserver(this);
}

void NopayPickLifecycle::apply(NopayPicker& picker, toolkit::ui::AppLifecycleState state) {
  using toolkit::ui::AppLifecycleState;
  switch (state) {
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused: picker.pauseBudget(); break;
    case AppLifecycleState::resumed: picker.resumeBudget(); break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::detached: break;
  }
}

}  // namespace korvel::app
