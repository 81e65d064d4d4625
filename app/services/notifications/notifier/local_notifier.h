#pragma once

// LocalNotifier: the app's one gate to the desktop's notifications, over the
// LocalNotifications the app's entry configures (the desktop's service, or a stand-in that
// shows nothing).
//
//   LocalNotifier::configure(plugins::makeLocalNotifications(executor));   // once, at start
//   co_await LocalNotifier::init(openTapped, navigatorReady);
//   co_await LocalNotifier::showNow({.text = "Connected", .title = "KorvelVPN", .id = 92010});
//   co_await LocalNotifier::apply(plan, ReminderAccount::capture());
//
// All work (initialisation, showing, scheduling, cancelling, the clears after an account
// change) runs one item at a time in a serial queue. Reminder ids (41000-41999) belong to
// the signed-in account: their payload carries the owner ("reminder-owner:<owner>|<payload>"),
// their ids are remembered in "notifications.reminder_owned_ids.v2", and an account change
// cancels them, scheduled or on screen. Block-rule notice ids (43000-43063) are shown only
// through showBlockedOwned. A tap reaches init()'s tap handler (a reminder's only for its
// account, while its reminder log entry is shown) or the block-notice tap handler; the tap
// that started the app waits for init()'s tap-ready check. Permission is granted only once
// the desktop's service took the initialisation; nothing here ever prompts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/notifications/blocked/custody/blocked_os_notice.h"
#include "app/services/notifications/reminders/planned_notification.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct LocalNotification {
  std::string text;
  std::string title;
  int id = 42000;
  std::string payload = "home";
  // The language the texts are in (the "Pay" button's label follows it); none: the app's.
  std::optional<std::string> language;
  // Shown only while this scope is current; none: whatever account is signed in.
  std::optional<AccountRequestScope> scope;
};

// What the notifier answers of the desktop's notification service: granted only while the
// service is reachable and takes notifications.
enum class NotificationPermission { unknown, granted, denied };

class LocalNotifier {
 public:
  static constexpr int kDefaultId = 42000;

  // The payload and the notification's id (none when it had none).
  using TapHandler = std::function<void(std::string payload, std::optional<int> id)>;
  using TapReady = std::function<toolkit::async::Future<bool>()>;

  // The notifications to show through; null: none. Their taps come here from now on.
  static void configure(std::shared_ptr<plugins::LocalNotifications> notifications);
  static toolkit::async::Future<void> init(TapHandler onTap, TapReady waitForTapReady);
  // Completes once shown (or skipped as above); fails when the desktop refused it.
  static toolkit::async::Future<void> showNow(LocalNotification notification);
  static toolkit::async::Future<void> showNow(std::string text, std::string title, int id = kDefaultId,
                                              std::string payload = "home",
                                              std::optional<std::string> language = std::nullopt,
                                              std::optional<AccountRequestScope> scope = std::nullopt);
  // Replaces the account's scheduled reminders by a plan, for a reminder account scope.
  static toolkit::async::Future<void> apply(std::vector<PlannedNotification> plan, ReminderAccountScope scope);
  // Shows a block-rule notice; true only when it was shown and its owner is still current.
  static toolkit::async::Future<bool> showBlockedOwned(BlockedOsNotice notice);
  // Retires the owner and, when its notices are on screen, clears them.
  static toolkit::async::Future<void> withdrawBlockedOwner(BlockedOsOwnerPtr owner);
  // Where a tap on a block-rule notice goes (the blocked-site notices fill it at start):
  // payload, notification id, action id.
  using BlockedTapHandler = std::function<toolkit::async::Future<void>(std::string payload, std::optional<int> id,
                                                                       std::optional<std::string> actionId)>;
  static void setBlockedTapHandler(BlockedTapHandler handler);
  static toolkit::async::Future<NotificationPermission> checkPermission();
  static toolkit::async::Future<NotificationPermission> requestPermission();
  // The web address a blocked-site fallback payload opens; none for any other payload.
  static std::optional<std::string> blockedFallbackTarget(const std::string& payload);

  // Forgets the notifications, the handler and the queue (tests).
  static void reset();
};

}  // namespace korvel::app
