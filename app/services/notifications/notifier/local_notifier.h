#pragma once

// LocalNotifier: the app's local notifications, over the LocalNotifications the app's
// entry configures (the desktop's service, or a stand-in that shows nothing).
//
//   LocalNotifier::configure(plugins::makeLocalNotifications(executor));   // once, at start
//   co_await LocalNotifier::init(openTapped, navigatorReady);
//   co_await LocalNotifier::showNow({.text = "Connected", .title = "KorvelVPN", .id = 92010});
//
// init() initialises once; later calls answer the first call's operation. A tapped
// notification's payload and id go to init()'s tap handler once its tap-ready check has
// answered true (a tap before init() waits for it; one whose check answers false or fails is
// dropped). showNow() shows one notification after those asked for before it have finished;
// one whose account scope is no longer current by its turn is not shown, and nothing is
// shown while no notifications are configured or the desktop has none.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct LocalNotification {
  std::string text;
  std::string title;
  int id = 42000;
  std::string payload = "home";
  // The language the texts are in; the desktop's service takes no language, so it is
  // kept for the record only.
  std::optional<std::string> language;
  // Shown only while this scope is current; none: whatever account is signed in.
  std::optional<AccountRequestScope> scope;
};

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
  // Forgets the notifications, the handler and the queue (tests).
  static void reset();
};

}  // namespace korvel::app
