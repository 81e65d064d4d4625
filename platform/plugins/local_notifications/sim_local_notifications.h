#pragma once

// SimLocalNotifications: notifications in memory. It keeps what was shown, in order, and
// lets tests act as the user (tap a notification) and as a desktop that refuses them.

#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/common/event_listener.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

struct ShownNotification {
  int id = 0;
  std::string title;
  std::string body;
  std::string payload;
  friend bool operator==(const ShownNotification&, const ShownNotification&) = default;
};

class SimLocalNotifications final : public LocalNotifications {
 public:
  explicit SimLocalNotifications(toolkit::async::Executor& executor, bool supported = true)
      : _executor(executor), _supported(supported), _taps(executor) {}

  toolkit::async::Future<void> show(int id, std::string title, std::string body, std::string payload) override;
  void setTapListener(TapListener listener) override { _taps.set(std::move(listener)); }
  bool supported() const override { return _supported; }

  // ---- state ----
  // Every notification shown, oldest first (one shown again under its id appears again).
  const std::vector<ShownNotification>& shown() const { return _shown; }
  // The one on screen under that id: the latest shown with it.
  std::optional<ShownNotification> onScreen(int id) const;

  // ---- the desktop ----
  // Refuses the next `count` notifications (show fails).
  void refuseNext(int count) { _refuse = count; }

  // ---- the user ----
  // Taps the notification on screen under that id; false when there is none.
  bool tap(int id);

 private:
  toolkit::async::Executor& _executor;
  bool _supported;
  EventListener<LocalNotificationTap> _taps;
  std::vector<ShownNotification> _shown;
  int _refuse = 0;
};

}  // namespace korvel::plugins
