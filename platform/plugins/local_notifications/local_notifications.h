#pragma once

// LocalNotifications: notifications the app raises on this computer, and the user's click
// on one of them.
//
//   notifications->setTapListener([](const LocalNotificationTap& tap) { open(tap.payload); });
//   co_await notifications->show(92010, "KorvelVPN", "Connected", "home");
//
// An id names one notification of the app: showing another with the same id replaces the
// one still on screen. A tap reports the payload and the id the notification was shown
// with. Calls are made on the UI thread and answer through futures on the executor.

#include <functional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

struct LocalNotificationTap {
  std::string payload;
  int id = 0;
  friend bool operator==(const LocalNotificationTap&, const LocalNotificationTap&) = default;
};

class LocalNotifications {
 public:
  using TapListener = std::function<void(const LocalNotificationTap&)>;

  virtual ~LocalNotifications() = default;

  // Completes once the desktop took the notification; fails when it refused it or did not
  // answer.
  virtual toolkit::async::Future<void> show(int id, std::string title, std::string body, std::string payload) = 0;
  // The one listener of taps (empty: taps go nowhere).
  virtual void setTapListener(TapListener listener) = 0;
  // Whether this desktop shows notifications at all.
  virtual bool supported() const = 0;
};

}  // namespace korvel::plugins
