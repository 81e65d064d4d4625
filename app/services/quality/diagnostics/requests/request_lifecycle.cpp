/*
 * Counts lifecycle changes so that a request can tell, from the counts noted at its start, whether
 * the app was away meanwhile.
 */
#include "app/services/quality/diagnostics/requests/request_lifecycle.h"

namespace korvel::app {

bool RequestLifecycle::observe(State next) {
  state = next;
  switch (next) {
    case State::hidden:
    case State::paused:
      // Hidden followed by paused adds two; span only asks whether the count changed.
      ++backgroundCount;
      return true;
    case State::detached:
      ++detachedCount;
      return true;
    case State::resumed:
    case State::inactive:
      break;
  }
  return false;
}

std::string RequestLifecycle::name(const std::optional<State>& state) {
  if (!state) return "unknown";
  return toolkit::ui::toString(*state);
}

std::string RequestLifecycle::span(const std::optional<State>& atStart, int backgroundAtStart,
                                   int detachedAtStart) const {
  const bool startedAway = atStart && (*atStart == State::hidden || *atStart == State::paused);
  // Tested first, so a known stay in the background outweighs a detach, which alone would give
  // "unknown".
  if (startedAway || backgroundCount != backgroundAtStart) return "observed";
  if (!atStart || *atStart == State::detached || detachedCount != detachedAtStart) return "unknown";
  return "not_observed";
}

}  // namespace korvel::app
