#pragma once

// ReminderOwnedPreferences: the one queue through which every read and write of an
// account's notification preferences passes (reminder log, scheduler keys, notification
// settings, owned notification ids, checkout breadcrumbs), so that their read-modify-write
// sequences never interleave. Actions run one at a time, in the order run was called; each
// runs only while its scope has an owner and is current, tested before and after the
// preferences store is obtained, and otherwise answers none without touching the store.
// An action's failure reaches its caller; the queue goes on with the next one.
//
//   std::optional<bool> kept = co_await ReminderOwnedPreferences::run<bool>(
//       scope, [key = scope.key("reminder_log_v1"), text](std::shared_ptr<Preferences> prefs) {
//         return prefs->setString(key, text);
//       });
//   if (!kept.value_or(false)) ...;   // none: the account changed, nothing was stored

#include <functional>
#include <memory>
#include <optional>

#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class ReminderOwnedPreferences {
 public:
  template <class T>
  using Action = std::function<toolkit::async::Future<T>(std::shared_ptr<Preferences>)>;

  template <class T>
  static toolkit::async::Future<std::optional<T>> run(ReminderAccountScope scope, Action<T> action) {
    return queue().add([scope = std::move(scope), action = std::move(action)]() -> toolkit::async::Future<std::optional<T>> {
      return runTurn<T>(scope, action);
    });
  }

 private:
  static toolkit::async::SerialQueue& queue();

  template <class T>
  static toolkit::async::Task<std::optional<T>> runTurn(ReminderAccountScope scope, Action<T> action) {
    if (!scope.mayStore()) co_return std::nullopt;
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (!scope.mayStore()) co_return std::nullopt;
    toolkit::async::Future<T> acting = action(std::move(prefs));
    co_return co_await acting;
  }
};

}  // namespace korvel::app
