#pragma once

#include <functional>

namespace korvel::core::draxo2 {

class Session;

// Steps the recovery and park watches share. Called with the session mutex held.

// recovering = a blackout is on, or some standby carrier is active.
void syncRecovering(Session& s);
// Ends park silence and starts onParkBack, when set, as a task of its own.
void clearParkSilent(Session& s);
// Starts a recovery callback, when set, as a task of its own, so that it never runs under
// the session mutex and may take the client's locks.
void startCallback(Session& s, const std::function<void()>& fn);

}  // namespace korvel::core::draxo2
