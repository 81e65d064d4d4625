#include "platform/toolkit/ui/gestures/pointer_signal_resolver.h"

#include <exception>
#include <utility>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

void PointerSignalResolver::registerHandler(const PointerEvent& event, Handler handler) {
  if (_handler) return;
  _event = event;
  _handler = std::move(handler);
}

void PointerSignalResolver::resolve(const PointerEvent& event) {
  if (!_handler) return;
  Handler handler = std::exchange(_handler, nullptr);
  // The handler gets the event as registered (with that target's local coordinates).
  const PointerEvent registered = _event.value_or(event);
  _event.reset();
  try {
    handler(registered);
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), "pointer signal handler");
  }
}

}  // namespace korvel::toolkit::ui
