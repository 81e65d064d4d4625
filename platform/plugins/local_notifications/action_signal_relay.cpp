#include "platform/plugins/local_notifications/action_signal_relay.h"

#include <utility>

namespace korvel::plugins {

ActionSignalRelay::ActionSignalRelay(Handler handler) : _handler(std::move(handler)) {}

void ActionSignalRelay::actionInvoked(uint desktopId, const QString& action) {
  if (_handler) _handler(desktopId, action);
}

}  // namespace korvel::plugins
