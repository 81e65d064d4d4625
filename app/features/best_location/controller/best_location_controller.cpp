/*
 * Measures the latency of every usable package in a catalogue and, in a full check, the download
 * speed of the best ones, then ranks them. start() lists the targets and launches a run that takes
 * what it can from the latency cache, shares the rest among a few workers and finishes as done or
 * failed. The coroutines share one State object, which they keep alive even after the controller
 * is gone. Each run carries the generation it started with and tests it after its waits, so that
 * cancel(), dispose() or a changed account ends it without further changes. Nothing is locked: the
 * state must be used from one executor thread.
 */
#include "app/features/best_location/controller/best_location_controller.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "app/features/best_location/probes/https_download_probe.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/locations/location_probe.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

BestLocationController::RunToken nextRunToken() {
  // One counter for the whole process, so tokens also differ between controllers. The first token
  // is 1, which leaves the 0 of a fresh State to mean that no run has begun.
  static BestLocationController::RunToken last = 0;
  return ++last;
}

// The executor's own clock comes first, so that under a virtual executor the elapsed time is
// virtual too. The steady clock serves only when no executor is current.
time::MonoTime monoNow() {
  async::Executor* executor = async::Executor::current();
  if (executor == nullptr) return time::MonoTime{std::chrono::steady_clock::now().time_since_epoch()};
  return executor->now();
}

// The measurable packages still to measure, handed out one at a time to the workers.
struct MeasureQueue {
  std::vector<LocationLatency> items;
  // Index of the first item no worker has taken. A worker advances it before it waits for its
  // measurement, so no two workers get the same item.
  std::size_t next = 0;
};

}  // namespace

// Held by shared pointer because a run may outlast its controller. Coroutines and callbacks
// therefore reach the controller only through owner, which the destructor clears.
struct BestLocationController::State {
  State(std::vector<VpnCountry> countriesIn, std::shared_ptr<HttpsDownloadProbe> download,
        std::shared_ptr<LocationProbe> latency, AccountRequestScope accountScope)
      : countries(std::move(countriesIn)),
        downloadProbe(std::move(download)),
        probe(std::move(latency)),
        scope(std::move(accountScope)) {}

  // The controller while it exists; listeners are told through it.
  BestLocationController* owner = nullptr;

  std::vector<VpnCountry> countries;
  std::shared_ptr<HttpsDownloadProbe> downloadProbe;
  std::shared_ptr<LocationProbe> probe;
  AccountRequestScope scope;
  std::optional<std::string> clientCountryId;
  // May be empty, which counts as current.
  CurrencyTest creatorTest;
  std::string rttSource;

  bool fullCheck = false;
  BestLocationPhase phase = BestLocationPhase::intro;
  std::optional<BestLocationMode> mode;
  std::vector<CustomExitRow> customExitRows;
  std::optional<std::string> pairEntryId;
  std::optional<std::string> pairExitId;

  std::vector<LocationLatency> results;
  // Unknown until the first run has read it. It is needed both to look up cached latencies and to
  // file new ones.
  RttVantage vantage = RttVantage::unknown();
  int locations = 0;
  int completed = 0;
  int speedPlanned = 0;
  int speedDone = 0;
  std::optional<LocationLatency> downloadEntry;
  std::optional<DownloadStage> downloadStage;
  std::int64_t downloadBytes = 0;
  time::Duration downloadElapsed{};
  // The token names a run that really began. The generation below also moves on with cancel() and
  // dispose(), and it is what a running coroutine compares itself with.
  RunToken runToken = 0;
  int generation = 0;
  // Set from start() until the run has fully unwound, which can be later than cancel(). While it
  // is set no new run can begin, so a run that clears it can only clear its own.
  std::optional<Future<void>> running;
  bool cancelled = false;
  bool disposed = false;

  time::MonoTime stopwatchStart{};
  time::Duration stopwatchElapsed{};

  bool isCurrent() const {
    // The disposed flag is tested first, so a disposed controller no longer calls the creator's
    // test.
    if (disposed) return false;
    if (!scope.isCurrentNativeSession()) return false;
    return !creatorTest || creatorTest();
  }
  // The run of `gen` may change nothing more.
  bool stopped(int gen) const { return cancelled || disposed || generation != gen || !isCurrent(); }
  void tell() {
    // Listeners hear nothing once the account has changed or the controller is gone, even though
    // the fields may still be written.
    if (disposed || owner == nullptr || !isCurrent()) return;
    owner->notifyListeners();
  }

  BestLocationResult outcome() const {
    BestLocationResult out{results, clientCountryId};
    const bool full = fullCheck;
    // The sort works on a copy, so results stays in the order of arrival. Being stable, it leaves
    // entries that compare equal in that order as well.
    std::stable_sort(out.entries.begin(), out.entries.end(), [full](const LocationLatency& a, const LocationLatency& b) {
      return BestLocationController::outcomeBefore(a, b, full);
    });
    return out;
  }

  int reusedCount() const {
    return static_cast<int>(
        std::count_if(results.begin(), results.end(), [](const LocationLatency& e) { return e.cachedAt.has_value(); }));
  }
};

namespace {

using State = BestLocationController::State;

void sendCancelled(const State& s) {
  AppActionEvents::send("best_location_test_cancelled", {{"locations", s.locations}, {"completed", s.completed}});
}

// Ends a run that reached done or failed: the fresh latencies go to the cache, and the
// finished event is recorded.
void finishRun(State& s) {
  s.stopwatchElapsed = monoNow() - s.stopwatchStart;
  const BestLocationResult out = s.outcome();
  if (s.phase == BestLocationPhase::done) {
    std::map<std::string, int> fresh;
    for (const LocationLatency& e : out.entries) {
      // Reused entries are left out because they came from this cache; only latencies measured in
      // this run are written back.
      if (!e.rtt || e.cachedAt) continue;
      if (!e.package.location || e.package.location->empty()) continue;
      fresh.emplace(*e.package.location, e.ms());  // the outcome's first entry of a location wins
    }
    LocationRttCache::recordAll(fresh, s.vantage.contextFor(*s.probe), s.rttSource);
  }
  // Listeners were told just before this and may have disposed the controller or changed the
  // account, so the test is repeated before an event is sent.
  if (!s.isCurrent()) return;
  int reachable = 0;
  int speedMeasured = 0;
  int speedFailed = 0;
  for (const LocationLatency& e : out.entries) {
    if (e.rtt) ++reachable;
    if (e.download && e.download->valid()) ++speedMeasured;
    if (e.download && e.download->failure) ++speedFailed;
  }
  json::Json properties = {
      {"result", bestLocationPhaseName(s.phase)},
      {"locations", s.locations},
      {"reachable", reachable},
      {"full_speed", s.fullCheck},
      {"speed_measured", speedMeasured},
      {"speed_failed", speedFailed},
      {"elapsed_ms", std::chrono::duration_cast<std::chrono::milliseconds>(s.stopwatchElapsed).count()},
  };
  // The entries are already ranked, so the first with a latency is the best. After a full check
  // that can be the fastest download and not the shortest latency, and best_ms is then the latency
  // of that entry.
  const auto best = std::find_if(out.entries.begin(), out.entries.end(), [](const LocationLatency& e) { return e.rtt; });
  if (best != out.entries.end()) {
    properties["best_package_id"] = best->package.id;
    properties["best_ms"] = best->ms();
  }
  properties["reused"] = s.reusedCount();
  AppActionEvents::send("best_location_test_finished", properties);
}

// One latency worker: takes the next unmeasured target until the list is exhausted or the
// run stopped.
Task<> measureWorker(std::shared_ptr<State> st, int gen, std::shared_ptr<MeasureQueue> queue) {
  while (!st->stopped(gen) && queue->next < queue->items.size()) {
    // The entry is copied and its index moved on before the wait below, since other workers run
    // during it.
    LocationLatency entry = queue->items[queue->next++];
    std::optional<time::Duration> rtt;
    try {
      Task<std::optional<time::Duration>> measuring = st->probe->measure(entry.package);
      rtt = co_await measuring;
    } catch (...) {
      // A probe that throws counts as a location without an answer. It is still added to the
      // results and to completed, so the progress reaches the full number.
      rtt.reset();
    }
    // An answer that arrives after a cancel is dropped here, before it can mix with the results
    // that a later run has cleared.
    if (st->stopped(gen)) co_return;
    entry.rtt = rtt;
    st->results.push_back(std::move(entry));
    ++st->completed;
    st->tell();
  }
}

// The full check: the download speed of the best distinct candidates, one after another.
Task<> downloadPhase(std::shared_ptr<State> st, int gen) {
  // A separate copy, so the loop may write the speeds into results while it goes through the
  // candidates.
  const std::vector<LocationLatency> candidates =
      BestLocationController::speedCandidates(st->results, st->mode, st->clientCountryId);
  st->speedPlanned = static_cast<int>(candidates.size());
  for (const LocationLatency& candidate : candidates) {
    if (st->stopped(gen)) co_return;
    st->downloadEntry = candidate;
    st->tell();
    // The probe receives the callback and might hold it longer than the run lasts. The weak
    // pointer keeps it from holding the state alive, and the generation test makes a late report
    // from an old run do nothing.
    std::weak_ptr<State> weak = st;
    DownloadProgress progress = [weak, gen](DownloadStage stage, std::int64_t bytes, time::Duration elapsed) {
      std::shared_ptr<State> s = weak.lock();
      if (!s || s->stopped(gen)) return;
      s->downloadStage = stage;
      s->downloadBytes = bytes;
      s->downloadElapsed = elapsed;
      s->tell();
    };
    DownloadMeasurement measurement;
    try {
      Task<DownloadMeasurement> measuring = st->downloadProbe->measure(candidate.package, std::move(progress));
      measurement = co_await measuring;
    } catch (...) {
      // An exception becomes an ordinary failed measurement with no bytes, so the next candidate
      // still gets its turn.
      measurement = DownloadMeasurement{0, {}, std::string("unavailable")};
    }
    if (st->stopped(gen)) co_return;
    // The speed is matched by package id, since the latency phase added the results in order of
    // arrival.
    for (LocationLatency& e : st->results) {
      if (e.package.id == candidate.package.id) e = e.withDownload(measurement);
    }
    ++st->speedDone;
    st->tell();
    // This failure ends the whole phase, not just this candidate. speedDone may then stay below
    // speedPlanned, and the remaining candidates are ranked without a speed.
    if (measurement.failure == std::string("release_pending")) break;
  }
}

Task<> runBody(std::shared_ptr<State> st, int gen, bool reuse, std::vector<LocationLatency> targets) {
  if (st->stopped(gen)) co_return;
  st->stopwatchStart = monoNow();
  st->stopwatchElapsed = {};
  Future<RttVantage> reading = RttVantage::read({.country = RttVantage::countryOf(st->countries)});
  // The vantage is read before anything else because it gives the context under which cached
  // latencies may be reused. It is kept in a local first, so that a run stopped during the reading
  // does not overwrite the state.
  RttVantage vantage = co_await reading;
  if (st->stopped(gen)) co_return;
  st->vantage = std::move(vantage);

  // No context means either that the caller wants fresh values or that the vantage gives none for
  // this probe. The cache is not loaded then.
  const std::optional<std::string> context = reuse ? st->vantage.contextFor(*st->probe) : std::nullopt;
  if (context) {
    Future<void> loading = LocationRttCache::load();
    co_await loading;
  }
  if (st->stopped(gen)) co_return;

  auto queue = std::make_shared<MeasureQueue>();
  int reusedNow = 0;
  // Each target goes one of two ways: with a cached row it is complete at once, otherwise it joins
  // the queue. With 10 targets and 7 rows, completed starts at 7 and the workers get 3 items.
  for (LocationLatency& target : targets) {
    const std::optional<LocationRtt> row =
        LocationRttCache::reusable(target.package.location.value_or(std::string()), context);
    if (!row) {
      queue->items.push_back(std::move(target));
      continue;
    }
    target.rtt = std::chrono::milliseconds(row->ms);
    target.cachedAt = row->at;
    st->results.push_back(std::move(target));
    ++st->completed;
    ++reusedNow;
  }
  if (reusedNow > 0) st->tell();
  AppActionEvents::send("best_location_test_started",
                        {{"locations", st->locations}, {"full_speed", st->fullCheck}, {"reused", reusedNow}});

  // Moving the elements out does not change the vector's size, so this is true only if the
  // catalogue had no measurable package. A run answered wholly from the cache goes on.
  if (targets.empty()) {
    st->phase = BestLocationPhase::failed;
    st->tell();
    finishRun(*st);
    co_return;
  }

  // No more workers than items. If everything was reused the count is 0, and the run goes straight
  // on to the speeds or the outcome.
  const std::size_t workerCount =
      std::min(static_cast<std::size_t>(BestLocationController::kParallelism), queue->items.size());
  std::vector<Task<>> workers;
  workers.reserve(workerCount);
  for (std::size_t i = 0; i < workerCount; ++i) workers.push_back(measureWorker(st, gen, queue));
  for (Task<>& worker : workers) co_await worker;
  if (st->stopped(gen)) co_return;

  if (st->fullCheck) {
    Task<> downloads = downloadPhase(st, gen);
    co_await downloads;
    if (st->stopped(gen)) co_return;
  }

  const BestLocationResult out = st->outcome();
  // One answered location is enough for done, and a reused latency counts as an answer. Failed
  // speed measurements do not make the run fail.
  const bool answered = std::any_of(out.entries.begin(), out.entries.end(), [](const LocationLatency& e) { return e.rtt; });
  st->phase = answered ? BestLocationPhase::done : BestLocationPhase::failed;
  st->tell();
  finishRun(*st);
}

// A run, whatever way it ends: `running` is cleared and the listeners told afterwards.
Task<> runTask(std::shared_ptr<State> st, int gen, bool reuse, std::vector<LocationLatency> targets,
               async::Completer<void> done) {
  try {
    Task<> body = runBody(st, gen, reuse, std::move(targets));
    co_await body;
  } catch (...) {
  }
  // Cleared before the listeners are told, so that a listener may start the next run from its
  // callback. The future completes last, after a failure or a cancel as well, so whoever waits for
  // it always gets an end and no exception.
  st->running.reset();
  st->tell();
  done.complete();
}

}  // namespace

// Without a scope from the caller, the account current at construction is captured. A later change
// of account then ends the runs of this controller for good.
BestLocationController::BestLocationController(std::vector<VpnCountry> countries,
                                               std::shared_ptr<HttpsDownloadProbe> downloadProbe,
                                               std::shared_ptr<LocationProbe> probe, BestLocationControllerArgs options)
    : _state(std::make_shared<State>(std::move(countries), std::move(downloadProbe), std::move(probe),
                                     options.accountScope ? *options.accountScope
                                                          : captureAccountRequestScope(MyApiAccountClient::instance()))) {
  _state->owner = this;
  _state->clientCountryId = std::move(options.clientCountryId);
  _state->creatorTest = std::move(options.isCurrent);
  _state->rttSource = std::move(options.rttSource);
}

BestLocationController::~BestLocationController() {
  // dispose() also stops a run in progress. The owner is cleared because that run still holds the
  // state and may look at it when it resumes.
  dispose();
  _state->owner = nullptr;
}

Future<void> BestLocationController::start(BestLocationStartArgs options) {
  State& s = *_state;
  // A second call during a run gets a future that is already complete, not the one of the run. A
  // caller that wants to wait for the run has to use running().
  if (s.disposed || s.running) return async::makeReadyFuture();
  ++s.generation;
  const int gen = s.generation;
  if (!s.isCurrent()) return async::makeReadyFuture();
  s.downloadStage.reset();
  s.downloadEntry.reset();
  s.speedDone = 0;
  s.speedPlanned = 0;
  if (s.phase == BestLocationPhase::measuring) return async::makeReadyFuture();

  s.cancelled = false;
  // The token is drawn only after all the early returns, so a refused start does not use one up.
  s.runToken = nextRunToken();
  s.results.clear();
  s.completed = 0;
  std::vector<LocationLatency> targets = targetsOf(s.countries);
  s.locations = static_cast<int>(targets.size());
  s.phase = BestLocationPhase::measuring;
  s.tell();

  async::Completer<void> done;
  Future<void> ended = done.future();
  // Set before the task is launched, because a run that ends without waiting clears it inside that
  // call. In the other order the finished run would stay recorded and block every later start.
  s.running = ended;
  runTask(_state, gen, options.reuse, std::move(targets), done).ignore();
  return ended;
}

void BestLocationController::cancel() {
  State& s = *_state;
  // The event goes out first, while the phase still says measuring and the counts are those of the
  // stopped run.
  if (s.phase == BestLocationPhase::measuring && s.isCurrent()) sendCancelled(s);
  s.cancelled = true;
  // The new generation makes the old run stop at its next test, even if a later start() has set
  // cancelled back to false.
  ++s.generation;
  if (s.downloadProbe) s.downloadProbe->cancel();
  s.phase = BestLocationPhase::intro;
  s.tell();
}

void BestLocationController::dispose() {
  State& s = *_state;
  // Makes a second call harmless, such as the destructor's after the owner has already disposed
  // the controller.
  if (s.disposed) return;
  // Must come before disposed is set, since isCurrent() is false from then on and the event would
  // be lost. A run that cancel() has ended is not reported twice.
  if (s.phase == BestLocationPhase::measuring && !s.cancelled && s.isCurrent()) sendCancelled(s);
  s.cancelled = true;
  ++s.generation;
  if (s.downloadProbe) s.downloadProbe->cancel();
  s.disposed = true;
  ChangeNotifier::dispose();
}

void BestLocationController::setFullCheck(bool on) {
  State& s = *_state;
  // After a cancel the phase is intro again while the old run may still be unwinding. The second
  // test keeps the flag unchanged until that run is over, because the run reads it late, after the
  // latencies.
  if (s.phase != BestLocationPhase::intro || s.running) return;
  if (s.fullCheck == on) return;
  s.fullCheck = on;
  s.tell();
}

BestLocationResult BestLocationController::outcome() const { return _state->outcome(); }
int BestLocationController::reused() const { return _state->reusedCount(); }
bool BestLocationController::isCurrent() const { return _state->isCurrent(); }

const std::vector<VpnCountry>& BestLocationController::countries() const { return _state->countries; }
const std::optional<std::string>& BestLocationController::clientCountryId() const { return _state->clientCountryId; }
const std::string& BestLocationController::rttSource() const { return _state->rttSource; }
// The probe must not be null: it is dereferenced here and in every run that measures or reuses
// latencies.
LocationProbe& BestLocationController::probe() const { return *_state->probe; }
HttpsDownloadProbe& BestLocationController::downloadProbe() const { return *_state->downloadProbe; }

bool BestLocationController::fullCheck() const { return _state->fullCheck; }
BestLocationPhase BestLocationController::phase() const { return _state->phase; }
std::optional<BestLocationMode> BestLocationController::mode() const { return _state->mode; }
// Listeners are not told. The mode is read when the speed candidates are chosen, so a change made
// during the latency phase still takes effect there.
void BestLocationController::setMode(std::optional<BestLocationMode> mode) { _state->mode = mode; }
// Hands out the state's own list to be changed in place, without telling the listeners. The two
// pair ids below work the same way.
std::vector<CustomExitRow>& BestLocationController::customExitRows() { return _state->customExitRows; }
std::optional<std::string>& BestLocationController::pairEntryId() { return _state->pairEntryId; }
std::optional<std::string>& BestLocationController::pairExitId() { return _state->pairExitId; }

const std::vector<LocationLatency>& BestLocationController::results() const { return _state->results; }
const RttVantage& BestLocationController::vantage() const { return _state->vantage; }
int BestLocationController::locations() const { return _state->locations; }
int BestLocationController::completed() const { return _state->completed; }
int BestLocationController::speedPlanned() const { return _state->speedPlanned; }
int BestLocationController::speedDone() const { return _state->speedDone; }
const std::optional<LocationLatency>& BestLocationController::downloadEntry() const { return _state->downloadEntry; }
std::optional<DownloadStage> BestLocationController::downloadStage() const { return _state->downloadStage; }
std::int64_t BestLocationController::downloadBytes() const { return _state->downloadBytes; }
time::Duration BestLocationController::downloadElapsed() const { return _state->downloadElapsed; }
BestLocationController::RunToken BestLocationController::runToken() const { return _state->runToken; }
int BestLocationController::generation() const { return _state->generation; }
std::optional<Future<void>> BestLocationController::running() const { return _state->running; }
bool BestLocationController::cancelled() const { return _state->cancelled; }
bool BestLocationController::disposed() const { return _state->disposed; }

// A package is measurable if it has a location, a ready count above zero and a probe address. The
// entries hold copies in catalogue order, with no latency, cache time or download yet.
std::vector<LocationLatency> BestLocationController::targetsOf(const std::vector<VpnCountry>& countries) {
  std::vector<LocationLatency> out;
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      if (!package.location || package.location->empty()) continue;
      if (package.ready <= 0) continue;
      if (!package.probeUrl || package.probeUrl->empty()) continue;
      out.push_back(LocationLatency{country, package, std::nullopt, std::nullopt, std::nullopt});
    }
  }
  return out;
}

bool BestLocationController::outcomeBefore(const LocationLatency& a, const LocationLatency& b, bool fullCheck) {
  const bool aAnswered = a.rtt.has_value();
  const bool bAnswered = b.rtt.has_value();
  // An entry that answered goes before one that did not, whatever their speeds.
  if (aAnswered != bAnswered) return aAnswered;
  if (fullCheck) {
    const std::optional<double> aSpeed = a.download ? a.download->mbps() : std::nullopt;
    const std::optional<double> bSpeed = b.download ? b.download->mbps() : std::nullopt;
    // In a full check a measured speed goes before none, and a higher speed before a lower one. So
    // 80 ms at 90 Mbit/s ranks before 20 ms at 40 Mbit/s, and both before 10 ms without a speed.
    // Latency decides only between equal speeds or two entries without one.
    if (aSpeed.has_value() != bSpeed.has_value()) return aSpeed.has_value();
    if (aSpeed && bSpeed && *aSpeed != *bSpeed) return *aSpeed > *bSpeed;
  }
  return a.ms() < b.ms();
}

std::vector<LocationLatency> BestLocationController::speedCandidates(const std::vector<LocationLatency>& results,
                                                                     std::optional<BestLocationMode> mode,
                                                                     const std::optional<std::string>& clientCountryId) {
  std::vector<LocationLatency> answered;
  for (const LocationLatency& e : results) {
    if (e.rtt) answered.push_back(e);
  }
  // Sorted by latency first, so that the first entry seen for a country or location is its
  // fastest.
  std::stable_sort(answered.begin(), answered.end(),
                   [](const LocationLatency& a, const LocationLatency& b) { return a.ms() < b.ms(); });
  // Take A1 with 20 ms and A2 with 25 ms in one country and B1 with 30 ms in another. By country,
  // A1 and B1 are kept and A2 is dropped as a repeat; by location all three differ and qualify, as
  // far as the limit allows.
  const bool byLocation = mode == BestLocationMode::entryAndExit;
  std::vector<LocationLatency> kept;
  std::set<std::string> seen;
  for (const LocationLatency& e : answered) {
    if (kept.size() >= static_cast<std::size_t>(kSpeedCandidates)) break;
    std::string key;
    if (byLocation) {
      key = e.package.location.value_or(std::string());
    } else {
      // The client's own country is passed over only when choosing by country. It takes no place,
      // so the next country moves up.
      if (clientCountryId && e.country.id == *clientCountryId) continue;
      key = e.country.id;
    }
    if (seen.insert(key).second) kept.push_back(e);
  }
  return kept;
}

}  // namespace korvel::app
