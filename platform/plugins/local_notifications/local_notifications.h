#pragma once

// LocalNotifications: notifications the app raises on this computer, shown now or at an
// absolute time, and the user's answer to one of them.
//
//   bool took = co_await notifications->initialize({}, [](const NotificationResponse& r) { open(r.payload); });
//   co_await notifications->show({.id = 92010, .title = "KorvelVPN", .body = "Connected", .payload = "home"});
//   co_await notifications->scheduleAt({.id = 41001, .title = "...", .body = "...", .payload = "..."}, at);
//
// An id names one notification of the app: showing or scheduling another with the same id
// replaces it. A response reports the id, payload and (for a button) the button's argument
// the notification was shown with. Calls are made on the UI thread and answer through
// futures on the executor.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

// What the user did: clicked the notification's body, pressed its button, or dismissed it.
enum class NotificationResponseType { selectedNotification, selectedAction, dismissed };

struct NotificationResponse {
  std::optional<int> id;
  // The pressed button's argument; none for a click on the body or a dismissal.
  std::optional<std::string> actionId;
  std::string payload;
  NotificationResponseType type = NotificationResponseType::selectedNotification;
  friend bool operator==(const NotificationResponse&, const NotificationResponse&) = default;
};

// The one optional button of a notification; it brings the app to the front, and the
// notification goes away after it was pressed.
struct NotificationButton {
  std::string label;
  // Reported as the response's action id.
  std::string argument;
  friend bool operator==(const NotificationButton&, const NotificationButton&) = default;
};

struct NotificationRequest {
  int id = 0;
  std::string title;
  std::string body;
  std::string payload;
  std::optional<NotificationButton> button;
  friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

// What the app registers itself as with the notification centre.
struct NotificationAppIdentity {
  std::string appName = "KorvelVPN";
  std::string appUserModelId = "app.korvelvpn";
  // The identifier under which the system starts the app for a click on one of its
  // notifications.
  std::string activatorId;
};

class LocalNotifications {
 public:
  using ResponseListener = std::function<void(const NotificationResponse&)>;

  virtual ~LocalNotifications() = default;

  // Registers the app; true when the notification centre is there and took it. Responses
  // go to onResponse from then on (a later call replaces it).
  virtual toolkit::async::Future<bool> initialize(NotificationAppIdentity identity, ResponseListener onResponse) = 0;
  // Completes once the centre took the notification; fails when it refused it or did not
  // answer.
  virtual toolkit::async::Future<void> show(NotificationRequest notification) = 0;
  // Shows it once at `at` (at once when that has passed).
  virtual toolkit::async::Future<void> scheduleAt(NotificationRequest notification, time::WallTime at) = 0;
  // Withdraws the notification, whether still scheduled or on screen.
  virtual toolkit::async::Future<void> cancel(int id) = 0;
  // Ids scheduled and not yet shown.
  virtual toolkit::async::Future<std::vector<int>> pendingIds() = 0;
  // Ids shown and still on screen (delivered).
  virtual toolkit::async::Future<std::vector<int>> deliveredIds() = 0;
  // The response that started this run of the app; none when a notification did not.
  virtual toolkit::async::Future<std::optional<NotificationResponse>> launchDetails() = 0;
  // Whether this desktop shows notifications at all.
  virtual bool supported() const = 0;
};

}  // namespace korvel::plugins
