#include "platform/plugins/local_notifications/sim_local_notifications.h"

#include <stdexcept>

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

toolkit::async::Future<void> SimLocalNotifications::show(int id, std::string title, std::string body,
                                                         std::string payload) {
  if (_refuse > 0) {
    --_refuse;
    return answerWithError<void>(_executor, std::runtime_error("the desktop refused the notification"));
  }
  _shown.push_back({id, std::move(title), std::move(body), std::move(payload)});
  return answerWith(_executor);
}

std::optional<ShownNotification> SimLocalNotifications::onScreen(int id) const {
  for (auto it = _shown.rbegin(); it != _shown.rend(); ++it) {
    if (it->id == id) return *it;
  }
  return std::nullopt;
}

bool SimLocalNotifications::tap(int id) {
  const std::optional<ShownNotification> shown = onScreen(id);
  if (!shown) return false;
  _taps.publish({shown->payload, id});
  return true;
}

}  // namespace korvel::plugins
