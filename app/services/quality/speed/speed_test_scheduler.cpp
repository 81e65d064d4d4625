/*
 * Decides when a connected tunnel gets a speed test and keeps such tests from overlapping. A
 * connect waits for the tunnel to settle, polls the backend for requested tests, runs at most one
 * of them, then arms the automatic test. The free coroutines share one State, which also holds the
 * claim that a test must take before it runs. Because the account or connection can change during
 * an await, each long task carries a currency check and repeats it after suspending. Preferences
 * hold the limits that must outlast the process: poll time, last automatic test, used requests and
 * recent runs.
 */
#include "app/services/quality/speed/speed_test_scheduler.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/speed/speed_test_gate.h"
#include "app/services/quality/speed/telemetry_sampling.h"
#include "app/services/quality/diagnostics/vpn_diagnostics.h"
#include "app/services/speed_test/measurement_requests.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/log/log.h"
#include "lib/text/number_text.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kTag = "SpeedTestScheduler";
constexpr std::int64_t kDayMs = 86400000;
constexpr std::int64_t kPollEveryMs = 900000;
constexpr auto kArmBase = std::chrono::seconds(60);
// Upper end of the random part added to kArmBase: 60 s + 0..540 s gives a wait of 60 to 600 s.
constexpr std::int64_t kArmSpreadMs = 540000;
constexpr auto kNetworkWait = std::chrono::seconds(2);
constexpr auto kRegionWait = std::chrono::seconds(3);
constexpr auto kTunnelSettle = std::chrono::seconds(30);
constexpr auto kTunnelSettleStep = std::chrono::milliseconds(500);

// The first cached service with that id.
Task<ActiveServicePtr> cachedService(std::string serviceId) {
  Future<std::optional<CachedActiveServices>> load = ActiveServicesCacheService::instance().getCached();
  const std::optional<CachedActiveServices> cached = co_await load;
  if (!cached) co_return nullptr;
  for (const ActiveServicePtr& service : cached->services) {
    if (service && service->id() == serviceId) co_return service;
  }
  co_return nullptr;
}

// A region that fails the runner's validity check is treated like a missing one, so callers get
// either a valid region or none.
Task<std::optional<std::string>> regionOfCached(std::string serviceId) {
  Task<ActiveServicePtr> find = cachedService(std::move(serviceId));
  const ActiveServicePtr service = co_await find;
  if (!service || !service->serverRegion()) co_return std::nullopt;
  if (!SpeedTestRunner::validRegion(*service->serverRegion())) co_return std::nullopt;
  co_return service->serverRegion();
}

// A service missing from the cache counts as not allowed, so an automatic test never starts on a
// service whose tier is unknown.
Task<bool> autoAllowedByCache(std::string serviceId) {
  Task<ActiveServicePtr> find = cachedService(std::move(serviceId));
  const ActiveServicePtr service = co_await find;
  co_return service != nullptr && !service->isFree();
}

std::int64_t millisOf(time::WallTime t) { return time::toUnixMillis(t); }

}  // namespace

// Coroutines hold this by shared_ptr, so a task in flight keeps it and the runner alive even after
// the scheduler is destroyed. Callbacks stored inside it or registered elsewhere hold it weakly; a
// strong reference in ops would form a cycle and leak it.
struct SpeedTestScheduler::State {
  SpeedTestSchedulerOps ops;
  SpeedTestTunnelSource tunnelSource;
  bool enabled = true;
  bool installed = false;
  // True while one scheduled test owns the runner. The cancel paths look at it first, so they
  // reach the runner only during a claimed run.
  bool claimed = false;
  // Raised by each connect and each account change. An arming keeps the number it started with, so
  // a later connect ends the earlier one.
  int connectSequence = 0;
  // Raised on each account change, so work started before a switch away and back to the same
  // account still counts as out of date.
  int accountGeneration = 0;
  std::optional<int> rememberedRevision;
  // Replaced as a whole by each fetch. An entry leaves just before its test runs, so a request
  // turned away earlier stays for the next poll.
  std::vector<MeasurementRequest> pending;
  std::unique_ptr<SpeedTestRunner> runner;
  std::mt19937_64 generator{std::random_device{}()};

  time::WallTime now() const { return ops.wallNow(); }
  std::int64_t nowMs() const { return millisOf(now()); }

  // The check a long operation carries: still signed in, the same account key and the same
  // numbers as when it started.
  CurrencyTest currentCheck(std::optional<int> sequence, const std::weak_ptr<State>& weak) {
    // Key and generation are captured now and compared on each later call, so take the check at
    // the start of an operation. Without a sequence, a reconnect does not end the operation but an
    // account change still does.
    const std::string key = ops.liveAccountKey();
    const int generation = accountGeneration;
    return [weak, key, generation, sequence] {
      auto self = weak.lock();
      if (!self || !self->ops.signedIn()) return false;
      if (self->accountGeneration != generation) return false;
      if (sequence && self->connectSequence != *sequence) return false;
      return self->ops.liveAccountKey() == key;
    };
  }

  // Tests and sets the flag with no await in between, which is what makes a plain bool enough on a
  // single event loop. A caller that gets true must release the claim on every way out.
  bool claim() {
    if (claimed || SpeedTestGate::holdsOffAutomaticTests()) return false;
    claimed = true;
    return true;
  }
  // Clears the flag without asking who set it, so only the current holder may call it.
  void releaseClaim() { claimed = false; }
};

namespace {

using StatePtr = std::shared_ptr<SpeedTestScheduler::State>;

Task<std::shared_ptr<Preferences>> preferences() {
  Future<std::shared_ptr<Preferences>> load = Preferences::getInstance();
  std::shared_ptr<Preferences> prefs = co_await load;
  co_return prefs;
}

// The network type within 2 s; "unknown" on a time-out or a failure.
Task<std::string> safeNetwork(StatePtr state) {
  try {
    Future<std::string> detect = toolkit::async::timeout(state->ops.detectNetworkType(), kNetworkWait);
    // Awaited inside the try, so a failure of the detection itself is caught here and not only a
    // failure to start it.
    std::string type = co_await detect;
    co_return type;
  } catch (...) {
    co_return std::string("unknown");
  }
}

// The service's region within 3 s; none on a time-out or a failure.
Task<std::optional<std::string>> safeRegion(StatePtr state, std::string serviceId) {
  try {
    Future<std::optional<std::string>> lookup = toolkit::async::timeout(state->ops.cachedRegion(serviceId), kRegionWait);
    std::optional<std::string> region = co_await lookup;
    co_return region;
  } catch (...) {
    co_return std::nullopt;
  }
}

// Runs a claimed test; the claim is the caller's to release.
Task<std::optional<json::Json>> runClaimed(StatePtr state, SpeedTestRequest request, CurrencyTest current) {
  const std::weak_ptr<SpeedTestScheduler::State> weak = state;
  // Copied first because the request is moved into the runner below, while the alive check needs
  // the id for the whole run.
  const std::string serviceId = request.serviceId;
  // Stricter than current: it also turns false when the tunnel of this service goes down, although
  // account and sequence still match.
  CurrencyTest alive = [weak, current, serviceId] {
    auto self = weak.lock();
    return self && current() && self->ops.liveTunnelUp(serviceId);
  };
  Task<std::optional<json::Json>> run = state->runner->run(std::move(request), current, alive);
  std::optional<json::Json> props = co_await run;
  co_return props;
}

// Works through the cheap refusals first, waits, then checks again whatever may have changed
// meanwhile. The claim comes late, so an arming that is only waiting does not block a requested
// test.
Task<void> armAuto(StatePtr state, SpeedTestTunnel tunnel, int sequence) {
  bool holding = false;
  try {
    const CurrencyTest current = state->currentCheck(sequence, state);
    if (!current()) co_return;
    Task<std::shared_ptr<Preferences>> load = preferences();
    const std::shared_ptr<Preferences> prefs = co_await load;
    if (!current()) co_return;
    // This setting is written by poll, which is why connectedTask finishes the poll before arming.
    const AutoSpeedTestConfig config = AutoSpeedTestConfig::decode(prefs->getString(SpeedTestScheduler::kAutoConfigKey));
    if (!config.enabled) co_return;
    Future<std::string> hashing = state->ops.deviceHash();
    const std::string hash = co_await hashing;
    if (!current() || !config.includes(hash)) co_return;
    if (!SpeedTestScheduler::_autoDue(prefs->getInt(SpeedTestScheduler::kAutoAtKey), state->nowMs())) co_return;

    // A draw of 240000 ms, for example, gives 60 s + 240 s = 300 s.
    const time::Duration wait = kArmBase + std::chrono::milliseconds(state->ops.random(kArmSpreadMs));
    Future<void> pause = state->ops.delay(wait);
    co_await pause;
    if (!current() || !state->ops.liveTunnelUp(tunnel.serviceId)) co_return;
    // Read a second time because another arming may have stored a test time during the wait.
    if (!SpeedTestScheduler::_autoDue(prefs->getInt(SpeedTestScheduler::kAutoAtKey), state->nowMs())) co_return;

    Task<std::string> detect = safeNetwork(state);
    const std::string network = co_await detect;
    const std::optional<SpeedTestBudget> budget = SpeedTestBudget::forTrigger(SpeedTestTrigger::automatic, network);
    // No budget for this network means no automatic test; the daily time is not yet written, so a
    // later connect can try again.
    if (!budget) co_return;
    Future<bool> allowedLookup = state->ops.cachedAutoAllowed(tunnel.serviceId);
    const bool allowed = co_await allowedLookup;
    if (!allowed || !current()) co_return;

    if (!state->claim()) co_return;
    // Tells the end of the function that the claim is ours. The early returns below skip that end,
    // so each of them releases the claim itself.
    holding = true;
    Task<std::optional<std::string>> regionLookup = safeRegion(state, tunnel.serviceId);
    const std::optional<std::string> region = co_await regionLookup;
    if (!current()) {
      state->releaseClaim();
      co_return;
    }
    // Stored before the test runs, so a test that fails or is cancelled still uses up the day and
    // cannot be repeated on every reconnect.
    Future<bool> stored = prefs->setInt(SpeedTestScheduler::kAutoAtKey, state->nowMs());
    co_await stored;
    if (!current()) {
      state->releaseClaim();
      co_return;
    }
    SpeedTestRequest request{.trigger = SpeedTestTrigger::automatic,
                             .serviceId = tunnel.serviceId,
                             .protocol = tunnel.protocol,
                             .networkType = network,
                             .region = region,
                             .budget = *budget};
    Task<std::optional<json::Json>> run = runClaimed(state, std::move(request), current);
    // The result is not used, but the run must be awaited: the claim may be released only once the
    // runner has finished.
    co_await run;
  } catch (...) {
    log::info(kTag, "the automatic test ended: " + toolkit::async::describe(std::current_exception()));
  }
  // Reached after a finished run and after the catch, so an exception cannot leave the claim held.
  if (holding) state->releaseClaim();
}

// Picks the first pending request that fits this tunnel and runs it, returning the test's
// properties. Refusals up to and including the claim change nothing, so the request remains
// pending.
Task<std::optional<json::Json>> runAgent(StatePtr state, SpeedTestTunnel tunnel, CurrencyTest current) {
  if (!current()) co_return std::nullopt;
  Task<std::shared_ptr<Preferences>> load = preferences();
  const std::shared_ptr<Preferences> prefs = co_await load;
  if (!current()) co_return std::nullopt;
  const std::vector<std::string> doneList = prefs->getStringList(SpeedTestScheduler::kDoneRequestsKey).value_or(std::vector<std::string>{});
  const std::set<std::string> done(doneList.begin(), doneList.end());
  const time::WallTime now = state->now();
  const std::optional<std::int64_t> tunnelService = text::integerText(tunnel.serviceId);

  std::optional<MeasurementRequest> chosen;
  for (const MeasurementRequest& r : state->pending) {
    // A request that expires exactly now is already too old.
    if (r.expiresAt <= now) continue;
    // The stored ids matter because a later fetch can deliver a request that was already used.
    if (done.count(std::to_string(r.id)) != 0) continue;
    // A request without a service fits any tunnel. One that names a service needs an equal number,
    // so a tunnel whose id is not an integer gets only the unbound requests.
    if (r.serviceId && (!tunnelService || *r.serviceId != *tunnelService)) continue;
    // A copy, since another poll may replace the pending list while this task is suspended.
    chosen = r;
    break;
  }
  if (!chosen) co_return std::nullopt;
  log::info(kTag, "requested test " + std::to_string(chosen->id) + " on service " + tunnel.serviceId);
  const std::vector<std::int64_t> recent = SpeedTestScheduler::_recent(
      prefs->getStringList(SpeedTestScheduler::kAgentRunsKey).value_or(std::vector<std::string>{}), millisOf(now));
  // With three runs younger than a day the fourth is refused; it becomes possible once the oldest
  // reaches 24 hours.
  if (recent.size() >= static_cast<std::size_t>(SpeedTestScheduler::kAgentRunsPerDay)) co_return std::nullopt;
  // A request is used up once it starts, so it starts only on a tunnel that is up now.
  if (!state->ops.liveTunnelUp(tunnel.serviceId)) co_return std::nullopt;

  if (!state->claim()) co_return std::nullopt;
  std::optional<json::Json> result;
  // No path returns from inside this block, so the release after it is always reached. Keep it
  // that way, or release before returning.
  try {
    const std::string id = std::to_string(chosen->id);
    std::vector<std::string> doneNow = prefs->getStringList(SpeedTestScheduler::kDoneRequestsKey).value_or(std::vector<std::string>{});
    if (std::find(doneNow.begin(), doneNow.end(), id) == doneNow.end()) {
      Task<std::string> detect = safeNetwork(state);
      const std::string network = co_await detect;
      Task<std::optional<std::string>> regionLookup = safeRegion(state, tunnel.serviceId);
      const std::optional<std::string> region = co_await regionLookup;
      // If the account changed during the two lookups, nothing is recorded and the request is not
      // used up.
      if (current()) {
        const std::optional<SpeedTestBudget> budget = SpeedTestBudget::forTrigger(SpeedTestTrigger::agent, network);
        doneNow.push_back(id);
        // New ids go to the end, so trimming drops the oldest: with 21 entries the first one is
        // erased and 20 remain.
        if (doneNow.size() > SpeedTestScheduler::kDoneRequestsKept) {
          doneNow.erase(doneNow.begin(), doneNow.end() - static_cast<std::ptrdiff_t>(SpeedTestScheduler::kDoneRequestsKept));
        }
        std::vector<std::string> runs;
        // Writing back only the recent times also prunes entries older than a day, so the stored
        // list stays short.
        for (const std::int64_t t : recent) runs.push_back(std::to_string(t));
        runs.push_back(std::to_string(millisOf(now)));
        Future<bool> storedDone = prefs->setStringList(SpeedTestScheduler::kDoneRequestsKey, doneNow);
        Future<bool> storedRuns = prefs->setStringList(SpeedTestScheduler::kAgentRunsKey, runs);
        // Both records are awaited before the test starts, so an interrupted test is not repeated
        // and still counts towards the daily limit.
        co_await storedDone;
        co_await storedRuns;
        if (current() && budget) {
          const std::int64_t requestId = chosen->id;
          // Removed by id rather than by position, because the list may have been replaced since
          // the choice was made.
          std::erase_if(state->pending, [requestId](const MeasurementRequest& r) { return r.id == requestId; });
          SpeedTestRequest request{.trigger = SpeedTestTrigger::agent,
                                   .serviceId = tunnel.serviceId,
                                   .protocol = tunnel.protocol,
                                   .networkType = network,
                                   .region = region,
                                   .budget = *budget,
                                   .requestId = requestId};
          Task<std::optional<json::Json>> run = runClaimed(state, std::move(request), current);
          result = co_await run;
        }
      }
    }
  } catch (...) {
    log::info(kTag, "the requested test ended: " + toolkit::async::describe(std::current_exception()));
    result.reset();
  }
  state->releaseClaim();
  co_return result;
}

// Fetches the requests if the last poll is old enough, then tries to run one. A poll that skips
// the fetch still goes on with requests left in memory.
Task<std::optional<json::Json>> poll(StatePtr state, std::optional<SpeedTestTunnel> tunnel) {
  try {
    // No sequence is passed: the requests belong to the account, so a reconnect must not end the
    // poll.
    const CurrencyTest current = state->currentCheck(std::nullopt, state);
    if (!current()) co_return std::nullopt;
    Task<std::shared_ptr<Preferences>> load = preferences();
    const std::shared_ptr<Preferences> prefs = co_await load;
    if (!current()) co_return std::nullopt;
    // The account is part of the key, so a newly signed-in account does not inherit the previous
    // one's waiting time.
    const std::string pollKey = std::string(SpeedTestScheduler::kPollAtKeyPrefix) + "." + state->ops.liveAccountKey();
    const std::optional<std::int64_t> lastPoll = prefs->getInt(pollKey);
    const std::int64_t now = state->nowMs();
    // A poll 600000 ms ago is fresh, one exactly 900000 ms ago is not. A stored time ahead of the
    // clock gives a negative difference and counts as old, so setting the clock back cannot block
    // polling.
    const bool fresh = lastPoll && now - *lastPoll >= 0 && now - *lastPoll < kPollEveryMs;
    if (!fresh) {
      // Stamped before the fetch, so a failing backend is also asked only once per interval.
      Future<bool> stamped = prefs->setInt(pollKey, now);
      co_await stamped;
      if (!current()) co_return std::nullopt;
      Future<std::optional<json::Json>> fetch = state->ops.fetchMeasurementRequests(current);
      const std::optional<json::Json> body = co_await fetch;
      if (!current()) co_return std::nullopt;
      state->pending = MeasurementRequest::parseBody(body);
      if (!state->pending.empty()) {
        Future<void> noted = TelemetrySampling::noteTargetedRequest(state->now());
        co_await noted;
        if (!current()) co_return std::nullopt;
      }
      // Without a body the stored configuration stays as it is, so a failed fetch does not
      // overwrite the last known sampling setting.
      if (body) {
        Future<bool> stored = prefs->setString(SpeedTestScheduler::kAutoConfigKey, AutoSpeedTestConfig::parse(body).encode());
        co_await stored;
      }
    }
    if (!current() || state->pending.empty()) co_return std::nullopt;
    // A connect passes its own tunnel; the polls at start-up and after an account change have none
    // and use whichever is live now.
    if (!tunnel) tunnel = state->ops.liveTunnel();
    if (!tunnel || !current()) co_return std::nullopt;
    Task<std::optional<json::Json>> agent = runAgent(state, *tunnel, current);
    std::optional<json::Json> props = co_await agent;
    co_return props;
  } catch (...) {
    log::info(kTag, "the poll ended: " + toolkit::async::describe(std::current_exception()));
  }
  co_return std::nullopt;
}

// Waits, within a bound, until the controller and the connection telemetry count the
// connected tunnel as up: the connect report comes before either has taken it in.
Task<void> tunnelSettled(StatePtr state, std::string serviceId, CurrencyTest current) {
  // Measured on the monotonic clock, so a change of the wall time cannot stretch or cut the wait.
  // At 500 ms a step, 30 s allows about 60 rounds; running out is not an error and the caller goes
  // on.
  const time::MonoTime end = toolkit::async::detail::requireCurrentExecutor("speed tests").clock().now() + kTunnelSettle;
  while (current() && !state->ops.liveTunnelUp(serviceId) &&
         toolkit::async::detail::requireCurrentExecutor("speed tests").clock().now() < end) {
    Future<void> pause = state->ops.delay(kTunnelSettleStep);
    co_await pause;
  }
}

Task<void> connectedTask(StatePtr state, SpeedTestTunnel tunnel) {
  if (!state->enabled) co_return;
  // Taken before the first await, so an older connect's wait and arming become out of date at
  // once.
  const int sequence = ++state->connectSequence;
  try {
    Task<void> settled = tunnelSettled(state, tunnel.serviceId, state->currentCheck(sequence, state));
    co_await settled;
  } catch (...) {
  }
  // Must finish before the arming: it stores the configuration that armAuto reads, and a requested
  // test gets its turn at the claim first.
  Task<std::optional<json::Json>> polled = poll(state, tunnel);
  co_await polled;
  Task<void> arm = armAuto(state, tunnel, sequence);
  co_await arm;
}

// Fills only the operations left empty, so a caller can replace some and keep the rest. The
// defaults look up the tunnel source when called, so it may be set after construction.
void fillDefaults(SpeedTestSchedulerOps& ops, const std::weak_ptr<SpeedTestScheduler::State>& weak) {
  if (!ops.fetchMeasurementRequests) {
    ops.fetchMeasurementRequests = [](CurrencyTest isCurrent) {
      return getMeasurementRequests({.isCurrent = std::move(isCurrent)}).future();
    };
  }
  if (!ops.detectNetworkType) ops.detectNetworkType = [] { return VpnDiagnostics::detectNetworkType(); };
  if (!ops.liveTunnelUp) {
    ops.liveTunnelUp = [weak](const std::string& serviceId) {
      auto self = weak.lock();
      if (!self || !self->tunnelSource.activeServiceId || !ConnectionEvents::sessionOpen()) return false;
      return self->tunnelSource.activeServiceId() == serviceId;
    };
  }
  if (!ops.liveTunnel) {
    ops.liveTunnel = [weak]() -> std::optional<SpeedTestTunnel> {
      auto self = weak.lock();
      if (!self || !self->tunnelSource.activeServiceId || !self->tunnelSource.runningProtocol) return std::nullopt;
      const std::optional<std::string> serviceId = self->tunnelSource.activeServiceId();
      const std::optional<std::string> protocol = self->tunnelSource.runningProtocol();
      if (!serviceId || !protocol || !ConnectionEvents::sessionOpen()) return std::nullopt;
      // Protocol comes first in the struct. Both members are strings, so swapped arguments would
      // still compile.
      return SpeedTestTunnel{*protocol, *serviceId};
    };
  }
  if (!ops.cachedRegion) ops.cachedRegion = [](std::string id) { return regionOfCached(std::move(id)).future(); };
  if (!ops.cachedAutoAllowed) ops.cachedAutoAllowed = [](std::string id) { return autoAllowedByCache(std::move(id)).future(); };
  if (!ops.deviceHash) ops.deviceHash = [] { return TelemetrySampling::deviceHash(); };
  if (!ops.wallNow) ops.wallNow = [] { return toolkit::async::detail::requireCurrentExecutor("speed tests").clock().wallNow(); };
  if (!ops.delay) ops.delay = [](time::Duration d) { return toolkit::async::delay(d); };
  if (!ops.random) {
    ops.random = [weak](std::int64_t maxInclusive) -> std::int64_t {
      auto self = weak.lock();
      if (!self) return 0;
      std::uniform_int_distribution<std::int64_t> pick(0, maxInclusive);
      return pick(self->generator);
    };
  }
  if (!ops.signedIn) ops.signedIn = [] { return MyAPI::auth(); };
  if (!ops.liveAccountKey) ops.liveAccountKey = [] { return SpeedTestScheduler::accountKeyOf(MyAPI::trialAnalyticsOwner()); };
}

}  // namespace

SpeedTestScheduler& SpeedTestScheduler::instance() {
  static SpeedTestScheduler* scheduler = new SpeedTestScheduler();
  return *scheduler;
}

bool SpeedTestScheduler::enabled() {
  // The diagnostics' switch: on in every ordinary run.
  static const bool on = diagnosticsEnabled();
  return on;
}

void SpeedTestScheduler::install(SpeedTestTunnelSource source) {
  SpeedTestScheduler& scheduler = instance();
  // The source goes in before installHere, whose first poll may read the live tunnel. A wholly
  // empty source leaves one set earlier in place.
  if (source.activeServiceId || source.runningProtocol) scheduler.setTunnelSource(std::move(source));
  scheduler.installHere();
}

void SpeedTestScheduler::onConnected(const std::string& serviceId, const std::string& protocol) {
  instance().connected(serviceId, protocol);
}

void SpeedTestScheduler::cancel() { instance().cancelTest(); }

SpeedTestScheduler::SpeedTestScheduler(SpeedTestSchedulerOps ops, bool enabled) : _state(std::make_shared<State>()) {
  _state->enabled = enabled;
  fillDefaults(ops, _state);
  // The runner takes its operations from ops before the next line moves ops away; the two lines
  // cannot be swapped.
  _state->runner = std::make_unique<SpeedTestRunner>(ops.runner);
  _state->ops = std::move(ops);
}

SpeedTestScheduler::~SpeedTestScheduler() = default;

void SpeedTestScheduler::setTunnelSource(SpeedTestTunnelSource source) { _state->tunnelSource = std::move(source); }

void SpeedTestScheduler::installHere() {
  if (!_state->enabled || _state->installed) return;
  _state->installed = true;
  const std::weak_ptr<State> weak = _state;
  SpeedTestGate::setCancelHook([weak] {
    if (auto self = weak.lock()) {
      if (self->claimed) self->runner->cancel();
    }
  });
  AccountRevision& revision = MyAPI::accountRevision();
  // Remembered before the listener is added, so a notification without a new value is ignored and
  // does not cancel a test.
  _state->rememberedRevision = revision.value();
  revision.addListener([weak] {
    auto self = weak.lock();
    if (!self) return;
    const int value = MyAPI::accountRevision().value();
    if (self->rememberedRevision == value) return;
    self->rememberedRevision = value;
    // The counters go up before the cancel and the new poll: old tasks are then already out of
    // date, while the new poll captures the new generation.
    ++self->accountGeneration;
    ++self->connectSequence;
    if (self->claimed) self->runner->cancel();
    self->pending.clear();
    if (self->ops.signedIn()) poll(self, std::nullopt).future().ignore();
  });
  if (_state->ops.signedIn()) poll(_state, std::nullopt).future().ignore();
}

bool SpeedTestScheduler::installed() const { return _state->installed; }

void SpeedTestScheduler::connected(const std::string& serviceId, const std::string& protocol) {
  if (!_state->enabled) return;
  handleConnected(serviceId, protocol).future().ignore();
}

Task<void> SpeedTestScheduler::handleConnected(std::string serviceId, std::string protocol) {
  // The task holds the shared State and not this object, so it can safely outlive the scheduler.
  return connectedTask(_state, SpeedTestTunnel{std::move(protocol), std::move(serviceId)});
}

Task<std::optional<json::Json>> SpeedTestScheduler::pollAndRun(std::optional<SpeedTestTunnel> tunnel) {
  return poll(_state, std::move(tunnel));
}

void SpeedTestScheduler::cancelTest() {
  if (_state->claimed) _state->runner->cancel();
}

bool SpeedTestScheduler::_autoDue(std::optional<std::int64_t> lastMs, std::int64_t nowMs) {
  if (!lastMs) return true;
  const std::int64_t since = nowMs - *lastMs;
  // An age of 86399999 ms is not due, 86400000 ms is. A negative age, from a stored time in the
  // future, is due as well, so a wrong clock cannot suspend the tests for long.
  return !(since >= 0 && since < kDayMs);
}

// With now at 200000000, "150000000" is kept (age 50000000), while "100000000" is dropped (age
// 100000000, over a day).
std::vector<std::int64_t> SpeedTestScheduler::_recent(const std::vector<std::string>& stored, std::int64_t nowMs) {
  std::vector<std::int64_t> kept;
  for (const std::string& entry : stored) {
    const std::optional<std::int64_t> at = text::integerText(entry);
    if (!at) continue;
    const std::int64_t age = nowMs - *at;
    if (age >= 0 && age < kDayMs) kept.push_back(*at);
  }
  return kept;
}

std::string SpeedTestScheduler::accountKeyOf(const std::optional<std::string>& owner) {
  // An empty owner is treated like a missing one; both give the key "dW5rbm93bg", the 7 bytes of
  // "unknown" as 10 characters without padding.
  const std::string text = owner && !owner->empty() ? *owner : std::string("unknown");
  return crypto::base64Encode(crypto::asBytes(text), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

bool SpeedTestScheduler::claimed() const { return _state->claimed; }

std::vector<MeasurementRequest> SpeedTestScheduler::pendingRequests() const { return _state->pending; }

SpeedTestRunner& SpeedTestScheduler::runner() { return *_state->runner; }

}  // namespace korvel::app
