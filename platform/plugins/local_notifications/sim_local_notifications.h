#pragma once

// SimLocalNotifications: a notification centre in memory, on the executor's clock. It keeps
// what was shown, in order, shows scheduled notifications when their time comes (virtual
// time in tests), and lets tests act as the user (click, press the button, dismiss) and as a
// centre that refuses notifications or the app's registration.

#include <map>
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
  std::optional<NotificationButton> button;
  friend bool operator==(const ShownNotification&, const ShownNotification&) = default;
};

class SimLocalNotifications final : public LocalNotifications {
 public:
  // An unsupported centre shows nothing and refuses the registration.
  explicit SimLocalNotifications(toolkit::async::Executor& executor, bool supported = true)
      : _executor(executor), _supported(supported), _responses(executor) {}
  ~SimLocalNotifications() override;

  toolkit::async::Future<bool> initialize(NotificationAppIdentity identity, ResponseListener onResponse) override;
  toolkit::async::Future<void> show(NotificationRequest notification) override;
  toolkit::async::Future<void> scheduleAt(NotificationRequest notification, time::WallTime at) override;
  toolkit::async::Future<void> cancel(int id) override;
  toolkit::async::Future<std::vector<int>> pendingIds() override;
  toolkit::async::Future<std::vector<int>> deliveredIds() override;
  toolkit::async::Future<std::optional<NotificationResponse>> launchDetails() override;
  bool supported() const override { return _supported; }

  // ---- state ----
  // Every notification shown, oldest first (one shown again under its id appears again).
  const std::vector<ShownNotification>& shown() const { return _shown; }
  // The one on screen under that id: the latest shown with it, unless withdrawn since.
  std::optional<ShownNotification> onScreen(int id) const;
  // The scheduled ones not yet shown, by id, with their times.
  std::map<int, time::WallTime> scheduled() const;
  // Every id cancelled, in order.
  const std::vector<int>& cancelled() const { return _cancelled; }
  // The identity of the last registration; none before one.
  const std::optional<NotificationAppIdentity>& identity() const { return _identity; }
  int initializeCalls() const { return _initializeCalls; }

  // ---- the centre ----
  // Refuses the next `count` notifications (show fails).
  void refuseNext(int count) { _refuse = count; }
  // Answers registrations with `took` (an unsupported centre always answers false).
  void answerInitialize(bool took) { _initializeAnswer = took; }
  // The response that started the app, for launchDetails().
  void setLaunchDetails(std::optional<NotificationResponse> response) { _launch = std::move(response); }
  // The failure every delivered-ids query answers with (none: answers normally).
  void failDeliveredIds(bool fail) { _failDelivered = fail; }

  // ---- the user ----
  // Clicks the notification on screen under that id; false when there is none.
  bool tap(int id);
  // Presses its button; false when there is no such notification or it has no button.
  bool press(int id);
  // Dismisses it (reported as a dismissal); false when there is none.
  bool dismiss(int id);
  // Reports any response, as a centre that says more than the above would.
  void respond(NotificationResponse response) { _responses.publish(std::move(response)); }

 private:
  struct Pending {
    NotificationRequest request;
    time::WallTime at;
    toolkit::async::Executor::TimerId timer = 0;
  };

  void display(NotificationRequest notification);

  toolkit::async::Executor& _executor;
  bool _supported;
  EventListener<NotificationResponse> _responses;
  std::vector<ShownNotification> _shown;
  std::map<int, ShownNotification> _onScreen;
  std::map<int, Pending> _pending;
  std::vector<int> _cancelled;
  std::optional<NotificationAppIdentity> _identity;
  std::optional<NotificationResponse> _launch;
  int _initializeCalls = 0;
  bool _initializeAnswer = true;
  bool _failDelivered = false;
  int _refuse = 0;
  // Cleared at destruction, so that a timer left behind does nothing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvel::plugins
