/*
 * Passes initialisation, showing and scheduling to the notification service as coroutines that run
 * one after another in the shared state's queue. init and showNow capture the account scope when
 * called, and apply receives one, so an item belongs to the account of the call and not to
 * whichever is signed in at its turn. Items test that scope again after waits and stop quietly
 * once it is stale. Reminder ids are tracked before they reach the service, so that they can be
 * found and cancelled later. The service is started by init or, failing that, by the first
 * notification that needs it.
 */
#include "app/services/notifications/notifier/local_notifier.h"

#include <utility>

#include "app/localization/app_locale.h"
#include "app/services/notifications/notifier/notification_details.h"
#include "app/services/notifications/notifier/notifier_state.h"
#include "app/services/notifications/notifier/owned_ids.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/quality/events/connection_events.h"
#include "lib/log/log.h"

namespace korvel::app {

using notifier::LocalNotifierException;
using notifier::NotifierState;
using notifier::state;
using toolkit::async::Future;
using toolkit::async::Task;

namespace notifier {

NotifierState& state() {
  static auto* s = new NotifierState;  // never freed: futures may outlive static destruction
  return *s;
}

// The flag lives here and not in NotifierState, so reset() does not lead to the account listener
// being added a second time.
void ensureInstance() {
  static bool listening = false;
  if (listening) return;
  listening = true;
  ReminderAccount::addListener(&accountChanged);
}

// Rethrows when the service is absent, refuses, or the owner clear fails. Once those steps are
// through, trouble with the launch details or the cold tap no longer fails the initialisation.
Task<> initializePlugin(ReminderAccountScope scope) {
  NotifierState& s = state();
  std::shared_ptr<plugins::LocalNotifications> plugin = s.plugin;
  std::exception_ptr failure;
  try {
    if (!plugin) throw LocalNotifierException("no notification service is configured");
    // Scheduled times are absolute instants; the desktop needs no time zone of ours.
    // Built before the await: g++ 12 mishandles aggregate temporaries inside co_await.
    plugins::NotificationAppIdentity identity{
        .appName = "KorvelVPN", .appUserModelId = "app.korvelvpn", .activatorId = kToastActivatorId};
    Future<bool> answering = plugin->initialize(std::move(identity), &onResponse);
    const bool answer = co_await answering;
    const std::string answerText = answer ? "true" : "false";
    if (!answer) throw LocalNotifierException("Notification plugin initialization was refused (" + answerText + ")");
    // configure() may have put in another service during the await; the old one's answer must not
    // mark the new one as initialised.
    if (state().plugin == plugin) state().initialized = true;
    state().lastInitFailure.reset();
    state().initFailureRepeats = 0;
    log::info(kLogTag, "LocalNotifier: plugin initialized (answer " + answerText + ")");
    co_await requireOwnerClear();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const std::string message = toolkit::async::messageOf(failure);
    NotifierState& now = state();
    // Counts equal failures in a row, so it must compare before lastInitFailure is overwritten.
    // Messages "x", "x", "y" give 0, 1, 0: a warning, a debug line, then a warning again.
    // initializeLate picks its log level by the same count.
    now.initFailureRepeats = now.lastInitFailure == message ? now.initFailureRepeats + 1 : 0;
    now.lastInitFailure = message;
    if (now.initFailureRepeats == 0) {
      log::warning(kLogTag, "LocalNotifier.init failed: " + message);
    } else {
      log::debug(kLogTag, "LocalNotifier.init failed again: " + message);
    }
    ConnectionEvents::appError(message, "LocalNotifier.init", "notification_initialization_failed",
                               toolkit::async::describe(failure));
    std::rethrow_exception(failure);
  }
  std::optional<plugins::NotificationResponse> launch;
  try {
    launch = co_await plugin->launchDetails();
  } catch (...) {
    launch.reset();  // no launch details: nothing to dispatch
  }
  // A dismissed notification or an empty payload is not a tap to act on.
  if (launch && launch->type != plugins::NotificationResponseType::dismissed && !launch->payload.empty()) {
    Task<> cold = dispatchColdTap(launch->payload, launch->id, launch->actionId, std::move(scope));
    cold.future().onComplete([](const Future<void>& done) {
      if (std::exception_ptr e = done.error()) {
        log::warning(kLogTag, "LocalNotifier: cold reminder restore failed: " + toolkit::async::messageOf(e));
      }
    });
    // Not awaited, so initialisation can complete and the queue can move on while the tap is still
    // being handled.
    cold.ignore();
  }
}

}  // namespace notifier

namespace {

// Runs `_initializePlugin` for `showNow`; false (the notification is dropped) when the
// service did not take it.
Task<bool> initializeLate() {
  try {
    Task<> initializing = notifier::initializePlugin(ReminderAccount::capture());
    co_await initializing;
  } catch (...) {
    const std::string line = "LocalNotifier: notification dropped, plugin not initialized: " +
                             toolkit::async::messageOf(std::current_exception());
    if (state().initFailureRepeats == 0) {
      log::warning(notifier::kLogTag, line);
    } else {
      log::debug(notifier::kLogTag, line);
    }
  }
  // The state is read instead of assuming success: when configure() replaced the service
  // meanwhile, initializePlugin returns normally but initialized is still false.
  co_return state().initialized;
}

Task<> initTask(ReminderAccountScope scope) {
  if (!state().initialized) {
    Task<> initializing = notifier::initializePlugin(scope);
    co_await initializing;
  }
  co_await notifier::requireOwnerClear();
}

bool ownerStillCurrent(const ReminderAccountScope& scope) { return !scope.owner().empty() && scope.isCurrent(); }

// Reminder ids are bound to the captured scope and need an owner; other ids are bound only to the
// notification's own scope, if it has one. So 41005 takes the owned branch, while the default
// 42000 skips it and can be shown while signed out.
Task<> showTask(LocalNotification n, ReminderAccountScope scope) {
  const bool owned = notifier::isReminderId(n.id);
  if (owned) {
    if (!ownerStillCurrent(scope)) co_return;
    co_await notifier::requireOwnerClear();
    if (!ownerStillCurrent(scope)) co_return;
    // Tracked before showing: a stop in between leaves a recorded id without a notification, not a
    // notification that no later clear knows about.
    Task<> tracking = notifier::trackOwned(scope, n.id);
    co_await tracking;
    if (!ownerStillCurrent(scope)) co_return;
  }
  if (n.scope && !n.scope->isCurrent()) co_return;
  if (!state().initialized) {
    // Named before its await: g++ 12 mishandles temporaries inside co_await.
    Task<bool> initializing = initializeLate();
    if (!co_await initializing) co_return;
  }
  // Read only now, since the waits above may have seen another service configured.
  std::shared_ptr<plugins::LocalNotifications> plugin = state().plugin;
  if (!plugin) co_return;
  // Only the service gets the payload with the owner in it; the reminder log below records the
  // plain one.
  const std::string shown = owned ? notifier::ownedPayload(scope.owner(), n.payload) : n.payload;
  const std::string language = notifier::notificationLanguage(n.language);
  plugins::NotificationRequest request{.id = n.id,
                                       .title = n.title,
                                       .body = n.text,
                                       .payload = shown,
                                       .button = notifier::reminderButton(n.payload, shown, language)};
  co_await plugin->show(std::move(request));
  if (owned && scope.mayStore()) {
    Future<void> recording =
        ReminderLog::recordShown(n.title, n.text, ReminderCategory::reengagement, n.id, n.payload, scope);
    co_await recording;
  }
}

// Cancels the old reminders, records the new plan, then schedules it, with the scope tested
// between the steps so that a plan for a former account is not carried on.
Task<> scheduleTask(std::vector<PlannedNotification> plan, ReminderAccountScope scope) {
  if (!scope.isCurrent()) co_return;
  co_await notifier::requireOwnerClear();
  if (!scope.isCurrent()) co_return;
  Task<bool> cancelling = notifier::cancelOwned(scope, false);
  co_await cancelling;
  if (!scope.isCurrent()) co_return;
  // Tested after the cancel, so a current scope without an owner still has its cancel run but gets
  // no new reminders.
  if (scope.owner().empty()) co_return;
  Future<void> recording = ReminderLog::recordPlan(plan, scope);
  co_await recording;
  // The plan is recorded before this test, so the log has it even when the service is not
  // initialised and nothing is scheduled.
  if (!scope.isCurrent() || !state().initialized) co_return;
  try {
    const std::string language = notifier::notificationLanguage(std::nullopt);
    for (const PlannedNotification& planned : plan) {
      if (!scope.isCurrent()) break;
      // Tested before the cast to int, so the cast sees only values in the reminder range. Other
      // ids are skipped without ending the plan.
      if (!notifier::isReminderId(planned.id)) continue;  // the plan allocates reminder ids only
      const int id = static_cast<int>(planned.id);
      Task<> tracking = notifier::trackOwned(scope, id);
      co_await tracking;
      if (!scope.isCurrent()) break;
      std::shared_ptr<plugins::LocalNotifications> plugin = state().plugin;
      if (!plugin) break;
      const std::string shown = notifier::ownedPayload(scope.owner(), planned.payload);
      plugins::NotificationRequest request{.id = id,
                                           .title = planned.title,
                                           .body = planned.body,
                                           .payload = shown,
                                           .button = notifier::reminderButton(planned.payload, shown, language)};
      co_await plugin->scheduleAt(std::move(request), planned.at);
      // Stops at the first sign of an account change. Reminders already scheduled are tracked, so
      // they can still be cancelled.
      if (!scope.isCurrent()) break;
    }
  } catch (...) {
    // A failure ends the rest of the plan, yet apply still completes normally. Failures in the
    // steps before the loop do reach the caller.
    log::warning(notifier::kLogTag,
                 "LocalNotifier.apply failed: " + toolkit::async::messageOf(std::current_exception()));
  }
}

// Answers from the initialized flag without entering the queue, so it is unknown while a first
// initialisation is still running.
Future<NotificationPermission> permissionNow() {
  return toolkit::async::makeReadyFuture(state().initialized ? NotificationPermission::granted
                                                             : NotificationPermission::unknown);
}

}  // namespace

void LocalNotifier::configure(std::shared_ptr<plugins::LocalNotifications> notifications) {
  notifier::ensureInstance();
  NotifierState& s = state();
  // Configuring the same service again keeps its initialisation; going on would make the next use
  // initialise it once more.
  if (s.plugin == notifications) return;
  s.plugin = std::move(notifications);
  s.initialized = false;  // another service takes its own initialisation
}

Future<void> LocalNotifier::init(TapHandler onTap, TapReady waitForTapReady) {
  notifier::ensureInstance();
  NotifierState& s = state();
  ReminderAccountScope scope = ReminderAccount::capture();
  // Replaced on each call, even when an initialisation is in flight, so the latest caller's
  // handlers receive the taps while the running work is shared.
  s.onTap = std::move(onTap);
  s.waitForTapReady = std::move(waitForTapReady);
  if (s.initInFlight.valid()) return s.initInFlight;
  Future<void> running = s.queue->add([scope]() { return initTask(scope); });
  const int turn = ++s.initTurn;
  // Stored before the completion hook is added. If the hook ran first, this assignment would leave
  // a finished future in the slot and later calls would be answered by it.
  s.initInFlight = running;
  running.onComplete([turn](const Future<void>&) {
    // Only the latest turn may empty the slot. Once it is empty, a new init call queues a fresh
    // attempt, which is how a failed one can be repeated.
    if (state().initTurn == turn) state().initInFlight = {};
  });
  return running;
}

Future<void> LocalNotifier::showNow(LocalNotification notification) {
  notifier::ensureInstance();
  // Either sign is enough, the id or the payload. The refusal is a failed future and not a throw,
  // so callers handle it like other failures; nothing is queued.
  if (BlockedOsNotice::isBlockedId(notification.id) || BlockedOsNotice::isBlockedPayload(notification.payload)) {
    return toolkit::async::makeFailedFuture<void>(
        std::make_exception_ptr(LocalNotifierException("Block notices require original owner custody")));
  }
  ReminderAccountScope scope = ReminderAccount::capture();
  return state().queue->add(
      [n = std::move(notification), scope]() mutable { return showTask(std::move(n), std::move(scope)); });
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

Future<void> LocalNotifier::apply(std::vector<PlannedNotification> plan, ReminderAccountScope scope) {
  notifier::ensureInstance();
  return state().queue->add([plan = std::move(plan), scope = std::move(scope)]() mutable {
    return scheduleTask(std::move(plan), std::move(scope));
  });
}

void LocalNotifier::setBlockedTapHandler(BlockedTapHandler handler) {
  notifier::ensureInstance();
  state().blockedTap = std::move(handler);
}

Future<NotificationPermission> LocalNotifier::checkPermission() { return permissionNow(); }

Future<NotificationPermission> LocalNotifier::requestPermission() { return permissionNow(); }

// Swaps in a fresh state, so a service has to be configured again before anything is shown. The
// account listener stays registered.
void LocalNotifier::reset() {
  NotifierState& s = state();
  s = NotifierState{};
}

}  // namespace korvel::app
