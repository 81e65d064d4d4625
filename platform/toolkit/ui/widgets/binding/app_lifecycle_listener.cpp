#include "platform/toolkit/ui/widgets/binding/app_lifecycle_listener.h"

#include "platform/toolkit/ui/services/window_lifecycle.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

AppLifecycleListener::AppLifecycleListener(WidgetsBinding& binding, AppLifecycleCallbacks callbacks)
    : _binding(&binding), _callbacks(std::move(callbacks)), _state(binding.lifecycleState()) {
  binding.addObserver(this);
  if (_callbacks.onExitRequested) {
    // The hook holds its own copy: a round in progress may outlive this listener.
    _hook = binding.service<AppExitCoordinator>().addHook(_callbacks.onExitRequested);
  }
}

AppLifecycleListener::~AppLifecycleListener() { dispose(); }

void AppLifecycleListener::dispose() {
  if (_binding == nullptr) return;
  _binding->removeObserver(this);
  if (_hook != 0) {
    if (auto* exits = _binding->findService<AppExitCoordinator>()) exits->removeHook(_hook);
    _hook = 0;
  }
  _binding = nullptr;
}

void AppLifecycleListener::didChangeAppLifecycleState(AppLifecycleState state) {
  if (_binding == nullptr) return;
  for (AppLifecycleState next : lifecycleSteps(_state, state)) {
    const AppLifecycleState from = _state;
    _state = next;
    step(from, next);
  }
}

void AppLifecycleListener::step(AppLifecycleState from, AppLifecycleState to) {
  using S = AppLifecycleState;
  const auto call = [](const std::function<void()>& fn) {
    if (fn) fn();
  };
  if (_callbacks.onStateChange) _callbacks.onStateChange(to);
  if (from == S::resumed && to == S::inactive) call(_callbacks.onInactive);
  if (from == S::inactive && to == S::resumed) call(_callbacks.onResume);
  if (from == S::inactive && to == S::hidden) call(_callbacks.onHide);
  if (from == S::hidden && to == S::inactive) call(_callbacks.onShow);
  if (from == S::hidden && to == S::paused) call(_callbacks.onPause);
  if (from == S::paused && to == S::hidden) call(_callbacks.onRestart);
  if (from == S::paused && to == S::detached) call(_callbacks.onDetach);
}

}  // namespace korvel::toolkit::ui
