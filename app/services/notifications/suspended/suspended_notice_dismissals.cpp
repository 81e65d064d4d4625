#include "app/services/notifications/suspended/suspended_notice_dismissals.h"

#include <optional>
#include <utility>

#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr time::Duration kHide = SuspendedNoticeDismissals::kHideFor;

std::map<std::string, time::WallTime> readStored(const std::string& text) {
  std::map<std::string, time::WallTime> stored;
  const std::optional<json::Json> parsed = json::readBounded(text, SuspendedNoticeDismissals::kMaxStoredBytes);
  if (!parsed || !parsed->is_object()) return stored;
  for (auto it = parsed->begin(); it != parsed->end(); ++it) {
    // The value as text, read as a whole number: written as a number or as its digits.
    const std::optional<std::int64_t> ms = text::integerText(json::valueText(it.value()));
    if (!ms) continue;
    stored[it.key()] = time::fromUnixMillis(*ms);
  }
  return stored;
}

}  // namespace

SuspendedNoticeDismissals& SuspendedNoticeDismissals::instance() {
  static auto* dismissals = new SuspendedNoticeDismissals();
  return *dismissals;
}

Future<void> SuspendedNoticeDismissals::load() {
  if (!_loading) _loading = loadTask().future();
  return *_loading;
}

void SuspendedNoticeDismissals::reset() {
  _dismissed.clear();
  _loaded = false;
  _loading.reset();
}

bool SuspendedNoticeDismissals::isHidden(const SuspendedService& service, time::WallTime now) const {
  const auto it = _dismissed.find(service.id());
  if (it == _dismissed.end()) return false;
  const time::WallTime at = it->second;
  if (now - at >= kHide) return false;
  if (!service.restoreUntil()) return true;
  const time::WallTime deadline = std::chrono::time_point_cast<time::Duration>(*service.restoreUntil());
  // Already in its last day when dismissed, or the last day has not begun yet.
  return deadline - at <= kHide || deadline - now > kHide;
}

std::vector<SuspendedService> SuspendedNoticeDismissals::visible(const std::vector<SuspendedService>& services,
                                                                 time::WallTime now) const {
  std::vector<SuspendedService> candidates;
  bool anyShown = false;
  for (const SuspendedService& service : services) {
    if (service.restoring()) continue;
    candidates.push_back(service);
    anyShown = anyShown || !isHidden(service, now);
  }
  if (!anyShown) return {};
  return candidates;
}

Future<void> SuspendedNoticeDismissals::dismiss(const std::vector<SuspendedService>& services, time::WallTime now) {
  for (const SuspendedService& service : services) _dismissed[service.id()] = now;
  prune(now);
  _revision.raise();
  return store(now).future();
}

void SuspendedNoticeDismissals::prune(time::WallTime now) {
  std::erase_if(_dismissed, [now](const auto& entry) { return now - entry.second >= kHide; });
}

Task<> SuspendedNoticeDismissals::store(time::WallTime now) {
  if (!_loaded) {
    // The whole map is written: read what is stored first, or it would be lost.
    Future<void> loading = load();
    co_await loading;
    prune(now);
  }
  json::Json stored = json::Json::object();
  for (const auto& [id, at] : _dismissed) stored[id] = time::toUnixMillis(at);
  Future<void> writing = write(stored.dump());
  co_await writing;
}

Task<> SuspendedNoticeDismissals::write(std::string text) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(kPreferenceKey, std::move(text));
  } catch (...) {
    // The dismissal stays in memory for this run.
  }
}

Task<> SuspendedNoticeDismissals::loadTask() {
  std::map<std::string, time::WallTime> stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> text = prefs->getString(kPreferenceKey);
    if (text) stored = readStored(*text);
  } catch (...) {
    stored.clear();
  }
  // Dismissals made while reading win over the stored ones.
  for (const auto& [id, at] : _dismissed) stored[id] = at;
  _dismissed = std::move(stored);
  _loaded = true;
  _revision.raise();
}

}  // namespace korvel::app
