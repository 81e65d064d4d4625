#pragma once

// RequestLifecycle: the app lifecycle as the request diagnostics follow it: the last state,
// and how often the app went to the background (hidden or paused) and was detached. A
// request compares the counts at its start and its end to tell whether it ran while the
// app was away ("background_span").
//
//   RequestLifecycle& l = RequestLifecycle::instance();
//   l.observe(AppLifecycleState::hidden);   // backgroundCount + 1; true: the app left the screen
//   std::string span = RequestLifecycle::span(startState, startBackground, startDetached, l);

#include <optional>
#include <string>

#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"

namespace korvel::app {

class RequestLifecycle {
 public:
  using State = toolkit::ui::AppLifecycleState;

  std::optional<State> state;
  int backgroundCount = 0;
  int detachedCount = 0;

  // Stores the state and counts it; true for hidden, paused and detached (the app left
  // the screen).
  bool observe(State next);

  // "resumed", "inactive", "hidden", "paused", "detached", or "unknown" for none.
  static std::string name(const std::optional<State>& state);
  // "observed" when the request started hidden or paused, or the app went to the background
  // since; else "unknown" when there was no state at the start, it was detached, or the app
  // was detached since; else "not_observed".
  std::string span(const std::optional<State>& atStart, int backgroundAtStart, int detachedAtStart) const;
};

}  // namespace korvel::app
