/*
 * Measures the latency of the picker's locations with a few workers side by side and stores the
 * answers in LocationRttCache. refresh loads the cache, reads the vantage, marks the locations as
 * seen, asks due which need measuring, marks those as running and lets the workers take them one
 * by one. The seen, running and failed records are keyed by normalized location and shared by all
 * refreshes in the process; statusOf and allFailed derive a row's state from them. Updates are
 * announced through changes so that rows can be rebuilt. The shared state has no lock, so
 * everything here must run on one thread.
 */
#include "app/features/best_location/picker/picker_rtt_refresher.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "app/features/best_location/probes/https_location_probe.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/async/when.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// What the refresher remembers for the whole process; never freed.
struct SharedState {
  // Locations that some refresh has gone through, measured or not; until a location is in here,
  // statusOf says nothing about it.
  std::set<std::string> seen;
  std::set<std::string> running;
  // When the last attempt failed. The entry stays during a retry and goes only on success, so
  // readers must look at running first.
  std::map<std::string, time::WallTime> failed;
  RevisionCounter changes;
};

SharedState& shared() {
  static SharedState* state = new SharedState();
  return *state;
}

// Callers skip a package whose key comes out empty, as it has no location to store an answer
// under.
std::string keyOf(const VpnPackage& package) { return LocationRttCache::normalizeKey(package.location.value_or("")); }

// Whether the package has a probe target. Rows ask this for every package on every redraw, so
// the answers are remembered by probe address (a bounded memo: cleared when it grows large).
bool measurable(const VpnPackage& package) {
  // The answer is remembered by address alone, so packages that share a probeUrl share the answer
  // whatever their other fields hold.
  if (!package.probeUrl) return false;
  static auto* known = new std::unordered_map<std::string, bool>();
  if (const auto found = known->find(*package.probeUrl); found != known->end()) return found->second;
  if (known->size() >= 4096) known->clear();
  const bool answer = HttpsLocationProbe::targetFor(package).has_value();
  known->emplace(*package.probeUrl, answer);
  return answer;
}

// One refresh: the packages due, the next one to take, and what it needs to store answers.
struct Run {
  std::vector<VpnPackage> due;
  // Shared by all workers. Each one reads and advances it without suspending in between, so no
  // package is taken twice.
  std::size_t next = 0;
  std::function<bool()> keepGoing;
  std::shared_ptr<LocationProbe> probe;
  RttVantage vantage;
  int successes = 0;
};

// Removes a refresh's keys from running however the refresh ends, also when its frame is
// destroyed before it finishes.
class RunningKeys {
 public:
  explicit RunningKeys(std::vector<std::string> keys) : _keys(std::move(keys)) {}
  ~RunningKeys() {
    try {
      release();
    } catch (...) {
      // A listener's failure must not escape a destructor.
    }
  }
  // Removes the keys now (before the refresh answers, so its awaiters see them gone).
  void release() {
    if (_released) return;
    // Set before the listeners run, so neither a throwing listener nor the later destructor starts
    // a second pass, which could erase keys that another refresh has marked meanwhile.
    _released = true;
    SharedState& state = shared();
    for (const std::string& key : _keys) state.running.erase(key);
    state.changes.raise();
  }
  RunningKeys(const RunningKeys&) = delete;
  RunningKeys& operator=(const RunningKeys&) = delete;

 private:
  std::vector<std::string> _keys;
  bool _released = false;
};

// Takes its arguments by value because the coroutine frame must own them across the suspension. An
// exception, a timeout and an empty answer all end as "no latency" and are recorded as a failure,
// so one bad location does not stop its worker.
Task<> measureOne(std::shared_ptr<Run> run, VpnPackage package) {
  const std::string key = keyOf(package);
  std::optional<time::Duration> latency;
  try {
    const Task<std::optional<time::Duration>> measuring = run->probe->measure(package);
    const Future<std::optional<time::Duration>> bounded =
        toolkit::async::timeout(measuring, std::chrono::duration_cast<toolkit::async::Duration>(PickerRttRefresher::kMeasureLimit));
    latency = co_await bounded;
  } catch (...) {
    latency.reset();
  }
  SharedState& state = shared();
  if (latency) {
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(*latency).count();
    // Whole milliseconds, at least 1: 12.9 ms is stored as 12, and 0.4 ms would be cut to 0 and is
    // stored as 1.
    const int ms = static_cast<int>(std::max<std::int64_t>(1, whole));
    // The context stored with the value lets due notice later that it was measured under other
    // conditions.
    LocationRttCache::record(key, ms, PickerRttRefresher::kSource, {.context = run->vantage.contextFor(*run->probe)});
    state.failed.erase(key);
    ++run->successes;
  } else {
    // Taken from the cache's clock because due subtracts it from that same clock.
    state.failed[key] = LocationRttCache::clock();
  }
  // Removed before the change is raised, so a listener that asks statusOf sees the result and not
  // "measuring".
  state.running.erase(key);
  state.changes.raise();
}

Task<> worker(std::shared_ptr<Run> run) {
  // keepGoing is asked before each package only; a measurement already under way runs to its end
  // or its time limit.
  while (run->next < run->due.size() && run->keepGoing()) {
    VpnPackage package = run->due[run->next++];
    Task<> one = measureOne(run, std::move(package));
    co_await one;
  }
}

}  // namespace

Task<int> PickerRttRefresher::refresh(std::vector<VpnCountry> countries, std::function<bool()> keepGoing,
                                      std::shared_ptr<LocationProbe> probe) {
  SharedState& state = shared();
  try {
    const Future<void> loading = LocationRttCache::load();
    co_await loading;
  } catch (...) {
    // Measuring goes on without the stored rows.
  }
  auto run = std::make_shared<Run>();
  run->keepGoing = keepGoing ? std::move(keepGoing) : std::function<bool()>([] { return true; });
  run->probe = std::move(probe);
  try {
    const Future<RttVantage> reading = RttVantage::read({.country = RttVantage::countryOf(countries)});
    run->vantage = co_await reading;
  } catch (...) {
    run->vantage = RttVantage::unknown();
  }
  // Done before the probe is checked, so that even without a probe, rows that have no probe target
  // can report "unmeasured".
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      std::string key = keyOf(package);
      if (!key.empty()) state.seen.insert(std::move(key));
    }
  }
  if (!run->probe) {
    state.changes.raise();
    co_return 0;
  }
  // Nothing suspends between this call and the marking as running below, so two overlapping
  // refreshes do not pick the same location.
  run->due = due(countries, run->vantage.contextFor(*run->probe));
  if (run->due.empty()) {
    state.changes.raise();
    co_return 0;
  }
  std::vector<std::string> keys;
  keys.reserve(run->due.size());
  for (const VpnPackage& package : run->due) {
    keys.push_back(keyOf(package));
    state.running.insert(keys.back());
  }
  // Created once the keys are marked. It also clears the packages that no worker took because
  // keepGoing turned false; without it their rows would stay at "measuring".
  RunningKeys cleanup(std::move(keys));
  state.changes.raise();

  // With fewer packages than kWorkers there is one worker for each package.
  const std::size_t workers = std::min<std::size_t>(kWorkers, run->due.size());
  std::vector<Future<void>> all;
  all.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) all.push_back(worker(run).future());
  try {
    const Future<void> finished = toolkit::async::whenAll(std::move(all));
    co_await finished;
  } catch (...) {
    // A worker's failure ends the refresh; what was measured stays.
  }
  // Released by hand, as the destructor would run only after the result has been set.
  cleanup.release();
  co_return run->successes;
}

// Lists locations without a cached value first, then the others from oldest to newest: with A
// measured at 10:00, B at 09:00 and C never, the order is C, B, A. If keepGoing stops the run
// early, the rows with least to show have been served first.
std::vector<VpnPackage> PickerRttRefresher::due(const std::vector<VpnCountry>& countries,
                                                const std::optional<std::string>& context) {
  const SharedState& state = shared();
  const time::WallTime now = LocationRttCache::clock();
  std::set<std::string> met;
  std::vector<VpnPackage> withoutRow;
  std::vector<std::pair<VpnPackage, time::WallTime>> withRow;
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      const std::string key = keyOf(package);
      // Several packages may share a location; the first one met stands for it.
      if (key.empty() || !met.insert(key).second) continue;
      if (!measurable(package)) continue;
      const std::optional<LocationRtt> row = LocationRttCache::of(key);
      // A recent value is enough only if it was measured in the same context. Without a context to
      // compare, its age alone decides.
      if (row && now - row->at <= kFreshFor && (!context || context == row->ctx)) continue;
      if (state.running.count(key)) continue;
      // A recent failure holds the location back; once exactly kRetryAfter has passed it is due
      // again.
      if (const auto failed = state.failed.find(key); failed != state.failed.end() && now - failed->second < kRetryAfter) {
        continue;
      }
      if (row) {
        withRow.emplace_back(package, row->at);
      } else {
        withoutRow.push_back(package);
      }
    }
  }
  std::stable_sort(withRow.begin(), withRow.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (auto& [package, at] : withRow) withoutRow.push_back(std::move(package));
  return withoutRow;
}

// One running location makes the whole row "measuring", whereas "unavailable" needs every
// measurable location to have failed. With one failed and the other neither failed nor running,
// there is no status.
std::optional<PickerRttStatus> PickerRttRefresher::statusOf(const std::vector<VpnPackage>& packages) {
  const SharedState& state = shared();
  bool anySeen = false;
  // Holds the keys that have a probe target, whether or not an answer ever came.
  std::vector<std::string> measured;
  for (const VpnPackage& package : packages) {
    const std::string key = keyOf(package);
    if (key.empty()) continue;
    if (state.seen.count(key)) anySeen = true;
    if (measurable(package)) measured.push_back(key);
  }
  if (!anySeen) return std::nullopt;
  if (measured.empty()) return PickerRttStatus::unmeasured;
  if (std::any_of(measured.begin(), measured.end(), [&](const std::string& k) { return state.running.count(k) > 0; })) {
    return PickerRttStatus::measuring;
  }
  if (std::all_of(measured.begin(), measured.end(), [&](const std::string& k) { return state.failed.count(k) > 0; })) {
    return PickerRttStatus::unavailable;
  }
  return std::nullopt;
}

// Stricter than the "unavailable" status: each measurable location must itself have been seen, be
// idle and have failed. Packages without a key or target are passed over, and if none remain the
// answer is false.
bool PickerRttRefresher::allFailed(const std::vector<VpnPackage>& packages) {
  const SharedState& state = shared();
  bool any = false;
  for (const VpnPackage& package : packages) {
    const std::string key = keyOf(package);
    if (key.empty() || !measurable(package)) continue;
    any = true;
    if (!state.seen.count(key) || state.running.count(key) || !state.failed.count(key)) return false;
  }
  return any;
}

RevisionCounter& PickerRttRefresher::changes() { return shared().changes; }

LocationProbeHandle PickerRttRefresher::stockProbe() {
  auto probe = std::make_shared<HttpsLocationProbe>(HttpsLocationProbeArgs{.samples = 1, .timeout = std::chrono::seconds(5)});
  // The closing function holds its own reference to the probe, so the probe still exists when it
  // is called, even if the handle's other pointer has been dropped.
  return {probe, [probe] { probe->close(); }};
}

// Clears the three records only. Listeners of changes stay attached and are not told, and the memo
// of measurable addresses is kept.
void PickerRttRefresher::resetForTest() {
  SharedState& state = shared();
  state.seen.clear();
  state.running.clear();
  state.failed.clear();
}

}  // namespace korvel::app
