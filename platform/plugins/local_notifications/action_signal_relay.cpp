/*
 * Passes each of the two signals to the function stored for it, and drops a signal whose function
 * is empty, so either handler may be left out.
 */
#include "platform/plugins/local_notifications/action_signal_relay.h"

#include <utility>

namespace korvel::plugins {

ActionSignalRelay::ActionSignalRelay(Handler handler, ClosedHandler closed)
    : _handler(std::move(handler)), _closed(std::move(closed)) {}

void ActionSignalRelay::actionInvoked(uint desktopId, const QString& action) {
  if (_handler) _handler(desktopId, action);
}

void ActionSignalRelay::notificationClosed(uint desktopId, uint reason) {
  if (_closed) _closed(desktopId, reason);
}

}  // namespace korvel::plugins
