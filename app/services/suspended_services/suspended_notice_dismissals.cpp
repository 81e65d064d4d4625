/*
 * Answers from an in-memory map of service id to dismissal time; load() fills it from the
 * preferences and dismiss() writes it back whole. visible() asks hidden() about each service, then
 * shows the group together or not at all.
 */
#include "app/services/suspended_services/suspended_notice_dismissals.h"

#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"

namespace korvel::app {

namespace {
std::int64_t hideMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SuspendedNoticeDismissals::kHideFor).count();
}
}  // namespace

SuspendedNoticeDismissals& SuspendedNoticeDismissals::instance() {
  static auto* dismissals = new SuspendedNoticeDismissals();
  return *dismissals;
}

toolkit::async::Future<void> SuspendedNoticeDismissals::load() {
  // Later callers get the same future, so they wait for the one read already begun.
  if (_loaded) return _loading;
  _loaded = true;
  _loading = loadTask();
  return _loading;
}

void SuspendedNoticeDismissals::reset() {
  _dismissedAtMs.clear();
  _loaded = false;
  _loading = {};
}

bool SuspendedNoticeDismissals::hidden(const SuspendedService& service, time::WallTime now) const {
  auto it = _dismissedAtMs.find(service.id());
  if (it == _dismissedAtMs.end()) return false;
  const std::int64_t nowMs = time::toUnixMillis(now);
  if (nowMs - it->second >= hideMs()) return false;
  // Dismissed at hour 0 with a deadline at hour 30, a service is hidden at hour 5 (25 hours left)
  // and back at hour 6. With a deadline at hour 20 it stays hidden until hour 24.
  if (service.restoreUntil()) {
    const std::int64_t deadlineMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(service.restoreUntil()->time_since_epoch()).count();
    // Dismissed well before the deadline: it comes back for the deadline's last day.
    if (deadlineMs - it->second > hideMs() && deadlineMs - nowMs <= hideMs()) return false;
  }
  return true;
}

std::vector<SuspendedService> SuspendedNoticeDismissals::visible(const std::vector<SuspendedService>& services,
                                                                 time::WallTime now) const {
  std::vector<SuspendedService> candidates;
  bool anyShown = false;
  for (const SuspendedService& service : services) {
    if (service.restoring()) continue;
    candidates.push_back(service);
    anyShown = anyShown || !hidden(service, now);
  }
  // One unhidden service brings the dismissed ones back with it: if A was dismissed and B is new,
  // both are returned.
  if (!anyShown) return {};
  return candidates;
}

toolkit::async::Future<void> SuspendedNoticeDismissals::dismiss(const std::vector<SuspendedService>& services,
                                                                time::WallTime now) {
  const std::int64_t nowMs = time::toUnixMillis(now);
  for (const SuspendedService& service : services) _dismissedAtMs[service.id()] = nowMs;
  for (auto it = _dismissedAtMs.begin(); it != _dismissedAtMs.end();) {
    // The same cutoff as in hidden(), so only entries that no longer hide anything are dropped.
    it = nowMs - it->second >= hideMs() ? _dismissedAtMs.erase(it) : std::next(it);
  }
  notifyListeners();
  json::Json stored = json::Json::object();
  for (const auto& [id, at] : _dismissedAtMs) stored[id] = at;
  return write(stored.dump());
}

toolkit::async::Task<> SuspendedNoticeDismissals::write(std::string text) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    // A failure ends in the catch below, and the dismissal still holds in memory.
    co_await prefs->setString(kPreferenceKey, std::move(text));
  } catch (...) {
  }
}

toolkit::async::Task<> SuspendedNoticeDismissals::loadTask() {
  std::map<std::string, std::int64_t> stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> text = prefs->getString(kPreferenceKey);
    if (text && text->size() <= kMaxStoredBytes) {
      json::Result<json::Json> parsed = json::parse(*text);
      if (parsed && parsed->is_object()) {
        for (auto it = parsed->begin(); it != parsed->end(); ++it) {
          // A value that is not an integer is skipped alone; the other entries still load.
          if (it.value().is_number_integer()) stored[it.key()] = it.value().get<std::int64_t>();
        }
      }
    }
  } catch (...) {
    stored.clear();
  }
  // Dismissals made while reading win over the stored ones.
  for (const auto& [id, at] : _dismissedAtMs) stored[id] = at;
  _dismissedAtMs = std::move(stored);
  notifyListeners();
}

}  // namespace korvel::app
