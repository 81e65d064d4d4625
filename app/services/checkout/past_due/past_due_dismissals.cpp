/*
 * Remembers when the user put off the past-due prompt for each service, and answers from memory
 * whether that choice still holds. Loading fills the map of stamps from the preferences, a
 * dismissal changes the map and writes all of it back, and the visibility checks read only the
 * map. Loading should therefore finish first: before it, stored choices are not seen, and a
 * dismissal would replace the stored object with just the stamps in memory.
 */
#include "app/services/checkout/past_due/past_due_dismissals.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/lenient_members.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

// The stored object is small (one member per dismissed service); a larger value is not ours.
constexpr std::size_t kStoredBytes = 64 * 1024;
// Milliseconds since the epoch that a date can hold (year 275760, as the toolkit's dates).
constexpr std::int64_t kMaxEpochMillis = 8'640'000'000'000'000;

// A stored stamp: an integer or its text, within the dates' range.
std::optional<std::int64_t> millisOf(const json::Json& value) {
  const std::optional<std::int64_t> millis = json::lenientInteger(value, json::RealNumbers::refused);
  // The limits themselves are allowed. Counted in microseconds the limit is 8.64e18, which still
  // fits a signed 64-bit integer (about 9.22e18).
  if (!millis || *millis > kMaxEpochMillis || *millis < -kMaxEpochMillis) return std::nullopt;
  return millis;
}

}  // namespace

// Stamps and their ages are both measured with this function, so they follow the same clock.
time::MicroTime pastDueNow() {
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  const time::WallTime now = executor != nullptr ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
  return time::toMicroTime(now);
}

PastDueDismissals& PastDueDismissals::instance() {
  // Never deleted, so the instance stays valid for code that still runs while the process exits.
  static PastDueDismissals* dismissals = new PastDueDismissals();
  return *dismissals;
}

void PastDueDismissals::reset() {
  _stamps.clear();
  _loaded = false;
}

toolkit::async::Future<void> PastDueDismissals::load() { return loadTask(this).future(); }

toolkit::async::Task<void> PastDueDismissals::loadTask(PastDueDismissals* self) {
  if (self->_loaded) co_return;
  try {
    toolkit::async::Future<std::shared_ptr<Preferences>> reading = Preferences::getInstance();
    std::shared_ptr<Preferences> preferences = co_await reading;
    std::optional<std::string> stored = preferences ? preferences->getString(kPastDueDismissedPreference) : std::nullopt;
    // A missing, unreadable or non-object value skips the merge, and the stamps in memory stay as
    // they are.
    std::optional<json::Json> object = stored ? json::readBounded(*stored, kStoredBytes) : std::nullopt;
    if (object && object->is_object()) {
      std::map<std::string, time::MicroTime> merged;
      for (const auto& [id, value] : object->items()) {
        if (std::optional<std::int64_t> millis = millisOf(value)) {
          merged[id] = time::MicroTime(std::chrono::milliseconds(*millis));
        }
      }
      // What this process stamped before the load wins over what was stored.
      for (const auto& [id, at] : self->_stamps) merged[id] = at;
      self->_stamps = std::move(merged);
    }
  } catch (const std::exception& e) {
    log::debug("PastDue", std::string("dismissals not read: ") + e.what());
  }
  // Set after a failure too, so a failed read is not tried again until a reset.
  self->_loaded = true;
}

toolkit::async::Future<void> PastDueDismissals::dismiss(std::vector<PastDueEntry> entries) {
  return dismissTask(this, std::move(entries)).future();
}

toolkit::async::Task<void> PastDueDismissals::dismissTask(PastDueDismissals* self, std::vector<PastDueEntry> entries) {
  // Taken once, so all services of one dismissal share a stamp and the pruning below measures
  // against the same moment.
  const time::MicroTime now = pastDueNow();
  for (const PastDueEntry& entry : entries) {
    if (entry.service) self->_stamps[entry.service->id()] = now;
  }
  for (auto it = self->_stamps.begin(); it != self->_stamps.end();) {
    // Erasing returns the next valid position, which keeps the loop going. A stamp exactly 24
    // hours old goes, matching the check for hidden services, where that age no longer hides.
    it = now - it->second >= kPastDueDismissalPeriod ? self->_stamps.erase(it) : std::next(it);
  }
  json::Json object = json::Json::object();
  for (const auto& [id, at] : self->_stamps) {
    // The part below a millisecond is dropped, so a stamp read back after a restart can be
    // slightly earlier than the one in memory.
    object[id] = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  }
  try {
    toolkit::async::Future<std::shared_ptr<Preferences>> reading = Preferences::getInstance();
    std::shared_ptr<Preferences> preferences = co_await reading;
    if (preferences) {
      toolkit::async::Future<bool> writing = preferences->setString(kPastDueDismissedPreference, object.dump());
      co_await writing;
    }
  } catch (const std::exception& e) {
    log::debug("PastDue", std::string("dismissals not stored: ") + e.what());
  }
}

bool PastDueDismissals::isHidden(const std::string& serviceId) const {
  auto it = _stamps.find(serviceId);
  // The age is checked here as well, because loading does not drop old stamps and time passes
  // between dismissals.
  return it != _stamps.end() && pastDueNow() - it->second < kPastDueDismissalPeriod;
}

std::vector<PastDueEntry> PastDueDismissals::visible(std::vector<PastDueEntry> entries) const {
  // The list is kept or dropped as a whole: with one service hidden and another not, both entries
  // come back. An entry without a service cannot keep the list visible.
  for (const PastDueEntry& entry : entries) {
    if (entry.service && !isHidden(entry.service->id())) return entries;
  }
  return {};
}

}  // namespace korvel::app
