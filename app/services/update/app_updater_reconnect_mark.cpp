// The updater's reconnect mark, consumed at launch.

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/services/preferences/preferences.h"
#include "app/services/update/app_updater.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<bool> consumeTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::int64_t> markedMs = prefs->getInt(AppUpdater::kReconnectMarkKey);
    // Presence is asked separately from the value, so an entry that yields no integer is still
    // removed and does not linger until the next launch.
    const bool present = prefs->containsKey(AppUpdater::kReconnectMarkKey);
    if (present) {
      const toolkit::async::Future<bool> removed = prefs->remove(AppUpdater::kReconnectMarkKey);
      // Waits for the removal before judging the age, so a mark is used up whatever the answer is.
      // If the removal throws, the answer is false.
      co_await removed;
    }
    if (!markedMs) co_return false;
    const std::int64_t age = time::toUnixMillis(toolkit::async::Executor::current()->clock().wallNow()) - *markedMs;
    // The limit is 900 s, or 900000 ms: an age of 0 or 899999 gives true, 900000 gives false, and
    // -1, from a clock set back, gives false.
    co_return age >= 0 && age < std::chrono::duration_cast<std::chrono::milliseconds>(AppUpdater::kReconnectMarkLife).count();
  } catch (const std::exception& e) {
    log::debug("app_updater", std::string("reconnect mark unreadable: ") + e.what());
    co_return false;
  }
}

}  // namespace

toolkit::async::Future<bool> AppUpdater::consumeReconnectAfterUpdate() { return consumeTask().future(); }

}  // namespace korvel::app
