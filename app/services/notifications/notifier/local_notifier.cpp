#include "app/services/notifications/local_notifier.h"

#include <deque>

#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

struct NotifierState {
  std::shared_ptr<plugins::LocalNotifications> notifications;
  LocalNotifier::TapHandler onTap;
  LocalNotifier::TapReady tapReady;
  Future<void> initialised;
  // Taps that came before init().
  std::deque<plugins::LocalNotificationTap> early;
  std::unique_ptr<toolkit::async::SerialQueue> queue = std::make_unique<toolkit::async::SerialQueue>();
};

NotifierState& state() {
  static auto* s = new NotifierState;  // never freed: futures may outlive static destruction
  return *s;
}

Task<> deliverTap(LocalNotifier::TapHandler onTap, LocalNotifier::TapReady tapReady,
                  plugins::LocalNotificationTap tap) {
  bool ready = true;
  if (tapReady) {
    try {
      ready = co_await tapReady();
    } catch (...) {
      ready = false;
    }
  }
  if (ready && onTap) onTap(std::move(tap.payload), tap.id);
}

void tapped(const plugins::LocalNotificationTap& tap) {
  NotifierState& s = state();
  if (!s.initialised.valid()) {
    s.early.push_back(tap);
    return;
  }
  deliverTap(s.onTap, s.tapReady, tap).ignore();
}

Task<> showTask(std::shared_ptr<plugins::LocalNotifications> notifications, LocalNotification n) {
  if (!notifications || !notifications->supported()) co_return;
  if (n.scope && !n.scope->isCurrent()) co_return;
  co_await notifications->show(n.id, std::move(n.title), std::move(n.text), std::move(n.payload));
}

}  // namespace

void LocalNotifier::configure(std::shared_ptr<plugins::LocalNotifications> notifications) {
  NotifierState& s = state();
  if (s.notifications) s.notifications->setTapListener(nullptr);
  s.notifications = std::move(notifications);
  if (s.notifications) s.notifications->setTapListener(&tapped);
}

Future<void> LocalNotifier::init(TapHandler onTap, TapReady waitForTapReady) {
  NotifierState& s = state();
  if (!s.initialised.valid()) {
    s.onTap = std::move(onTap);
    s.tapReady = std::move(waitForTapReady);
    s.initialised = toolkit::async::makeReadyFuture();
    while (!s.early.empty()) {
      deliverTap(s.onTap, s.tapReady, std::move(s.early.front())).ignore();
      s.early.pop_front();
    }
  }
  return s.initialised;
}

Future<void> LocalNotifier::showNow(LocalNotification notification) {
  NotifierState& s = state();
  // The plugin is taken at the item's turn, so one configured meanwhile is used.
  return s.queue->add([n = std::move(notification)]() mutable { return showTask(state().notifications, std::move(n)); });
}

Future<void> LocalNotifier::showNow(std::string text, std::string title, int id, std::string payload,
                                    std::optional<std::string> language, std::optional<AccountRequestScope> scope) {
  return showNow(LocalNotification{.text = std::move(text),
                                   .title = std::move(title),
                                   .id = id,
                                   .payload = std::move(payload),
                                   .language = std::move(language),
                                   .scope = std::move(scope)});
}

void LocalNotifier::reset() {
  configure(nullptr);
  NotifierState& s = state();
  s.onTap = nullptr;
  s.tapReady = nullptr;
  s.initialised = {};
  s.early.clear();
  s.queue = std::make_unique<toolkit::async::SerialQueue>();
}

}  // namespace korvel::app
