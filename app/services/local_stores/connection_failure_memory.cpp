/*
 * Remembers when the latest connection failure happened and tells whether that was within the last
 * 72 hours. A failure is noted in memory first and then written to the preferences; a question
 * first waits for the one load, which merges the stored time into memory. Errors from the
 * preferences are swallowed, so the answer then rests on memory alone.
 */
#include "app/services/local_stores/connection_failure_memory.h"

#include <chrono>
#include <limits>

#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/preferences.h"

namespace korvel::app {
namespace {

constexpr auto kRecentFor = std::chrono::hours(72);
// The largest millisecond count a nanosecond wall time can hold.
constexpr std::int64_t kMaxMillis = std::numeric_limits<std::int64_t>::max() / 1'000'000;

}  // namespace

ConnectionFailureMemory& ConnectionFailureMemory::instance() {
  static auto* memory = new ConnectionFailureMemory();
  return *memory;
}

toolkit::async::Future<void> ConnectionFailureMemory::recordFailure() {
  const time::WallTime now = LocalStoreContext::get().wallNow();
  _last = now;
  return writeMillis(time::toUnixMillis(now));
}

toolkit::async::Future<void> ConnectionFailureMemory::load() {
  if (_loaded) return _loading;
  // Set before the task starts, so later callers share its future and the preferences are read
  // once.
  _loaded = true;
  _loading = loadTask();
  return _loading;
}

toolkit::async::Future<bool> ConnectionFailureMemory::hadRecentFailure() { return recentTask(); }

toolkit::async::Task<> ConnectionFailureMemory::writeMillis(std::int64_t ms) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setInt(kPreferenceKey, ms);
  } catch (...) {
  }
}

toolkit::async::Task<> ConnectionFailureMemory::loadTask() {
  std::optional<std::int64_t> stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    stored = prefs->getInt(kPreferenceKey);
  } catch (...) {
    co_return;
  }
  // Larger values, above 9,223,372,036,854 ms, would overflow when converted to nanoseconds.
  if (!stored || *stored <= 0 || *stored > kMaxMillis) co_return;
  const time::WallTime at = time::fromUnixMillis(*stored);
  // A failure recorded while the load was waiting is newer and is kept.
  if (!_last || at > *_last) _last = at;
}

toolkit::async::Task<bool> ConnectionFailureMemory::recentTask() {
  co_await load();
  if (!_last) co_return false;
  // Exactly 72 hours still counts, and so does a time ahead of the clock, whose difference is
  // negative.
  co_return LocalStoreContext::get().wallNow() - *_last <= kRecentFor;
}

}  // namespace korvel::app
