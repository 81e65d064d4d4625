#pragma once

#include <functional>
#include <optional>

#include "platform/toolkit/ui/gestures/pointer_event.h"

namespace korvel::toolkit::ui {

// Picks one handler for a scroll-wheel event: every target under the pointer may offer
// to handle it while the event is dispatched (innermost first), and only the first offer
// is called once dispatch is over, so nested scrollables do not all scroll.
class PointerSignalResolver {
 public:
  using Handler = std::function<void(const PointerEvent&)>;

  // Later offers for the same event are ignored.
  void registerHandler(const PointerEvent& event, Handler handler);
  // Calls the chosen handler (if any) and forgets it.
  void resolve(const PointerEvent& event);

 private:
  std::optional<PointerEvent> _event;
  Handler _handler;
};

}  // namespace korvel::toolkit::ui
