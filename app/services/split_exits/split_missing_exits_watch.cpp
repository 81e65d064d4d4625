/*
 * Fetches the account's location split, adopts it for the exit lines, and works out which of its
 * exits are gone. check starts checkTask, which clears the state when no service splits, skips a
 * fresh repeat of the same key, and otherwise awaits the backend and then the application presets.
 * After each successful await it tests the generation and the account scope again, since either
 * may have changed meanwhile. setMissing and adoptConfig notify listeners only on a real change,
 * and the dismissed sets live in memory alone.
 */
#include "app/services/split_exits/split_missing_exits_watch.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/local_stores/route_presets/app_route_preset_store.h"
#include "app/services/split_exits/split_missing_exits.h"
#include "app/services/split_intent/location_split_request.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

constexpr const char* kTag = "SPLIT EXITS";

// Entry, "others" and the rules (preset id and destination): what the exit lines follow.
std::optional<std::string> fingerprintOf(const std::optional<LocationSplitConfig>& config) {
  if (!config) return std::nullopt;
  // Entry 5, others "direct" and a rule with preset "a" to 7 give "5|direct|a>7". Rule order
  // counts, so reordered rules are a change.
  std::string out = config->entryServiceId + "|" + config->others + "|";
  for (std::size_t i = 0; i < config->rules.size(); ++i) {
    if (i > 0) out += ",";
    out += config->rules[i].presetId + ">" + config->rules[i].destination;
  }
  return out;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += ",";
    out += text;
  }
  return out;
}

// The first service of the account's own with split tunnelling on.
ActiveServicePtr splitServiceOf(const ActiveServiceList& services) {
  for (const ActiveServicePtr& service : services) {
    if (service && !service->isGuest() && service->splitTunneling()) return service;
  }
  return nullptr;
}

// The app's clock: the executor's (virtual in tests).
time::MonoTime monotonicNow() {
  // Both the stored run time and the later comparison come through here, so the two are measured
  // on one clock while an executor is current.
  if (const toolkit::async::Executor* executor = toolkit::async::Executor::current()) return executor->now();
  return time::SystemClock::instance().now();
}

}  // namespace

SplitMissingExitsWatch& SplitMissingExitsWatch::instance() {
  static SplitMissingExitsWatch* watch = new SplitMissingExitsWatch();
  return *watch;
}

toolkit::async::Future<void> SplitMissingExitsWatch::check(const ActiveServiceList& services, bool force) {
  toolkit::async::Future<void> checking = checkTask(services, force, _generation).future();
  checking.ignore();
  return checking;
}

// The list is taken by value because the coroutine still needs it after its awaits, when the
// caller's list may be gone.
toolkit::async::Task<> SplitMissingExitsWatch::checkTask(ActiveServiceList services, bool force, int generation) {
  SplitMissingExitsWatch& self = instance();
  if (!enabled) co_return;
  const ActiveServicePtr splitService = splitServiceOf(services);
  if (!splitService) {
    // Without a key the next check with a split service asks at once, even if the last run is
    // recent.
    self._lastKey.reset();
    self.setMissing("", {});
    self.adoptConfig(std::nullopt);
    co_return;
  }
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Another account revision clears the old results before the request, so they are not shown
  // while the new answer is awaited.
  if (scope.expectedAccountRevision() != self._accountRevision) {
    self._accountRevision = scope.expectedAccountRevision();
    self._lastKey.reset();
    self.setMissing("", {});
    self.adoptConfig(std::nullopt);
  }
  std::vector<std::string> ids;
  for (const ActiveServicePtr& service : services) {
    if (service) ids.push_back(service->id());
  }
  // Sorted so that the same services in another order give the same key. Revision 3, split service
  // 12 and services 7, 12 and 40 give "3|12|12,40,7".
  std::sort(ids.begin(), ids.end());
  const std::string key = std::to_string(scope.expectedAccountRevision()) + "|" + splitService->id() + "|" + joined(ids);
  const bool fresh = self._lastRunAt && monotonicNow() - *self._lastRunAt < kFreshFor;
  // Stands before the force test, so a forced check is dropped too while another runs.
  if (self._busy) co_return;
  if (!force && self._lastKey == key && fresh) co_return;

  self._busy = true;
  try {
    const CurrencyTest alive = [scope] { return scope.isCurrentNativeSession(); };
    toolkit::async::Task<json::Json> asking = locationSplitRequest("", scope, alive);
    const json::Json reply = co_await asking;
    // After a reset, _busy may belong to a newer check, so this one leaves without touching it.
    if (generation != self._generation) co_return;
    if (!scope.isCurrentNativeSession()) {
      self._busy = false;
      co_return;
    }
    const auto data = reply.find("data");
    LocationSplitConfig config = LocationSplitConfig::fromJson(data != reply.end() ? *data : json::Json());
    // Adopted before the presets load, so the exit lines need not wait for them.
    self.adoptConfig(config);

    std::vector<AppRoutePreset> presets;
    // A failure here is caught apart from the outer one: the check goes on with no presets and
    // still judges "others" and the rules.
    try {
      toolkit::async::Future<std::vector<AppRoutePreset>> loading = AppRoutePresetStore::instance().load();
      presets = co_await loading;
    } catch (const std::exception& e) {
      log::debug(kTag, std::string("application presets unreadable: ") + e.what());
    }
    if (generation != self._generation) co_return;
    if (!scope.isCurrent()) {
      self._busy = false;
      co_return;
    }
    // Key and time are recorded only once the answer is in hand; a failed check leaves them alone
    // and does not count as fresh.
    self._lastKey = key;
    self._lastRunAt = monotonicNow();
    std::vector<std::string> missing = splitMissingDestinations(config, services, presets);
    // Read before missing is moved away in the next call.
    std::string entry = missing.empty() ? std::string() : config.entryServiceId;
    self.setMissing(std::move(entry), std::move(missing));
  } catch (const std::exception& e) {
    // The state stays as it was: the next services load asks again.
    log::debug(kTag, std::string("check failed: ") + e.what());
  }
  if (generation == self._generation) self._busy = false;
}

void SplitMissingExitsWatch::setMissing(std::string entry, std::vector<std::string> ids) {
  if (entry == _entry && ids == _missing) return;
  _entry = std::move(entry);
  _missing = std::move(ids);
  notifyListeners();
}

void SplitMissingExitsWatch::adoptConfig(std::optional<LocationSplitConfig> config) {
  std::optional<std::string> fingerprint = fingerprintOf(config);
  // Equal fingerprints leave the held configuration in place, so adopting the same split again
  // causes no redraw.
  if (fingerprint == _configFingerprint) return;
  _config = std::move(config);
  _configFingerprint = std::move(fingerprint);
  notifyListeners();
}

// Entry 5 missing 7 and 9 gives "5:7,9". If 9 comes back the key becomes "5:7", which was not
// dismissed, so the notice shows again.
std::string SplitMissingExitsWatch::dismissalKey() const { return _entry + ":" + joined(_missing); }

std::vector<std::string> SplitMissingExitsWatch::missing() const {
  if (_dismissed.contains(dismissalKey())) return {};
  return _missing;
}

void SplitMissingExitsWatch::dismiss() {
  if (_missing.empty()) return;
  // insert reports whether the key was new, so a repeated dismissal does not notify.
  if (_dismissed.insert(dismissalKey()).second) notifyListeners();
}

void SplitMissingExitsWatch::reset() {
  _entry.clear();
  _missing.clear();
  _lastKey.reset();
  _lastRunAt.reset();
  _accountRevision.reset();
  _busy = false;
  _dismissed.clear();
  _config.reset();
  _configFingerprint.reset();
  // A check suspended in an await sees the new number and drops its result. Listeners are not
  // notified of the reset.
  ++_generation;
}

}  // namespace korvel::app
