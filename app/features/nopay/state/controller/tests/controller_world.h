/*
 * Builds a controller whose outside calls are answered from scripts, so a test chooses the replies
 * and afterwards reads the counters and recorded arguments. A test queues answers on the Script
 * members, calls the controller, and moves virtual time with run. The fixture loads the events and
 * the store before it creates the controller; at the end it disposes the controller, drains the
 * executor and reports failures nobody handled. The fakes are shared members, so a second
 * controller from makeController works on the same stored state.
 */
#pragma once

// The controller's world on virtual time: the real clock, scheduler, countdown, trial store
// (secure storage in memory), event outbox (preferences in memory), end-trace ledger, key
// provider (Draxo identity store) and other-VPN detector; the API, the picker, the native
// side, the route checks and the door list scripted, each recording what it was asked.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/keys/draxo_nopay_key_provider.h"
#include "app/features/nopay/state/controller/nopay_controller.h"
#include "app/services/analytics/nopay/nopay_correlation.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/stream_controller.h"

namespace korvel::app::testing {

using toolkit::async::Completer;
using toolkit::async::Future;

// Answers of one kind of call, in order; past the end, `fallback` (else never).
template <class T>
struct Script {
  // Holds functions instead of futures, so an answer is made only when its call arrives. Each
  // entry serves one call.
  std::deque<std::function<Future<T>()>> queue;
  std::function<Future<T>()> fallback;
  // Copies of a completer share one future, so a test can still answer a waiting call through this
  // list.
  std::vector<Completer<T>> held;
  int calls = 0;

  Future<T> next() {
    // Counted before the answer is chosen, so calls that fail or never finish count too.
    ++calls;
    if (!queue.empty()) {
      // Taken out of the queue before it runs, so the answer itself may queue further answers.
      auto answer = std::move(queue.front());
      queue.pop_front();
      return answer();
    }
    // The fallback is not used up. After value(a) and always(b), three calls get a, b and b.
    if (fallback) return fallback();
    return pending();
  }
  // An answer that never comes (its completer is kept, so the wait is not broken).
  Future<T> pending() {
    Completer<T> c;
    held.push_back(c);
    return c.future();
  }
  void value(T v) {
    queue.push_back([v] { return toolkit::async::makeReadyFuture(v); });
  }
  void error(NopayError e) {
    // The exception keeps the type NopayError, so code that awaits the call can catch it as such.
    queue.push_back([e] { return toolkit::async::makeFailedFuture<T>(std::make_exception_ptr(e)); });
  }
  void never() {
    // Captures this script's address, so the script must not be moved or copied while the entry is
    // queued.
    queue.push_back([this] { return pending(); });
  }
  void always(T v) {
    fallback = [v] { return toolkit::async::makeReadyFuture(v); };
  }
};

struct ScriptedApi final : NopayControllerApi {
  Script<NopayRaceResult> race;
  Script<NopayStart> starts;
  Script<TrialStatus> statuses;
  Script<NopayExtend> extends;
  Script<NopayStopResult> stops;
  Script<TrialStatus> endSeens;
  std::vector<NopayStartRequest> startRequests;
  std::vector<NopayStopReason> stopReasons;
  // Runs inside status before its answer is taken, so a test can change the world, or queue the
  // reply, at the moment of the call.
  std::function<void()> onStatus;

  Future<NopayRaceResult> raceBases() override { return race.next(); }
  Future<NopayStart> start(NopayStartRequest request) override {
    // Recorded before the answer, so a start that is refused still leaves its request here.
    startRequests.push_back(request);
    return starts.next();
  }
  Future<TrialStatus> status() override {
    if (onStatus) onStatus();
    return statuses.next();
  }
  Future<NopayExtend> extend(NopayExtendRequest) override { return extends.next(); }
  Future<NopayStopResult> stop(NopayStopReason reason) override {
    stopReasons.push_back(reason);
    return stops.next();
  }
  Future<TrialStatus> endSeen() override { return endSeens.next(); }
};

struct ScriptedPicker final : NopayPickRunner {
  Script<NopayPickResult> results;
  std::vector<NopayPickInput> inputs;
  int cancels = 0;
  // Set only by hold. For a run answered by another entry of results, cancel just raises the
  // count.
  std::optional<Completer<NopayPickResult>> running;

  Future<NopayPickResult> run(NopayPickInput input) override {
    inputs.push_back(input);
    return results.next();
  }
  // Like the real picker, a cancel ends a waiting run with the cancelled result.
  void cancel() override {
    ++cancels;
    // running is not cleared once it is answered, so a later cancel meets a completed one; hence
    // the try form.
    if (running) running->tryComplete(NopayController::cancelledPickResult());
  }
  // Call this before the run it should hold. The entry goes behind answers already queued, and
  // running refers to the most recent hold. A test can let the run finish by completing running
  // itself.
  void hold() {
    Completer<NopayPickResult> c;
    running = c;
    results.queue.push_back([c] { return c.future(); });
  }
};

struct ScriptedNative final : NopayNative {
  explicit ScriptedNative(toolkit::async::Executor& executor)
      : events(toolkit::async::StreamController<NopayTunnelEvent>::broadcast(executor)) {}
  int stops = 0;
  bool stopFails = false;
  NopayTunnelState state;
  bool stateFails = false;
  toolkit::async::StreamController<NopayTunnelEvent> events;

  Future<void> startTrial(std::string, NopayMode) override { return toolkit::async::makeReadyFuture(); }
  Future<void> stopTrial() override {
    ++stops;
    // The attempt is counted even when it fails, so a test can count repeated stops.
    if (stopFails) return toolkit::async::makeFailedFuture<void>(std::make_exception_ptr(std::runtime_error("stop")));
    return toolkit::async::makeReadyFuture();
  }
  Future<NopayTunnelState> trialState() override {
    if (stateFails) return toolkit::async::makeFailedFuture<NopayTunnelState>(std::make_exception_ptr(std::runtime_error("state")));
    // Hands out the state as it is at the time of the call; a test changes it by assigning the
    // field.
    return toolkit::async::makeReadyFuture(state);
  }
  // An empty optional: the answer is neither yes nor no.
  Future<std::optional<bool>> hasVpnTransport() override { return toolkit::async::makeReadyFuture(std::optional<bool>()); }
  toolkit::async::Stream<NopayTunnelEvent> tunnelEvents() override { return events.stream(); }
};

struct RecordingChecks final : NopayRouteChecks {
  struct Config {
    std::optional<std::string> country;
    bool localDirect = false;
    bool measureSpeed = false;
    // Lets a test compare a whole configuration in one expectation.
    friend bool operator==(const Config&, const Config&) = default;
  };
  // Keeps one entry per configure call, in order, while directCheckUrl keeps only the last value.
  std::vector<Config> configs;
  std::optional<std::string> directCheckUrl;
  int backgroundStarts = 0, finishes = 0, holds = 0, disposes = 0, postEndRuns = 0;

  void configure(std::optional<std::string> country, bool localDirect, bool measureSpeed) override {
    configs.push_back({std::move(country), localDirect, measureSpeed});
  }
  void setDirectCheckUrl(std::optional<std::string> url) override { directCheckUrl = std::move(url); }
  void startBackground() override { ++backgroundStarts; }
  void finish() override { ++finishes; }
  void holdAfterResume() override { ++holds; }
  void dispose() override { ++disposes; }
  Future<bool> runPostEndNet() override {
    ++postEndRuns;
    return toolkit::async::makeReadyFuture(true);
  }
};

struct RecordingDoors final : NopayDoorSink {
  int updates = 0, dnsRefreshes = 0;
  std::optional<NopayDoorsScope> scope;
  // The doors themselves are dropped; only the number of updates and the last scope can be
  // checked.
  Future<void> update(std::vector<std::shared_ptr<const Door>>, NopayDoorsScope s) override {
    ++updates;
    scope = s;
    return toolkit::async::makeReadyFuture();
  }
  Future<void> refreshFromDns() override {
    ++dnsRefreshes;
    return toolkit::async::makeReadyFuture();
  }
};

inline const std::string kSecret = "s3cret-0123456789abcdefghijklmnopqrstuv";

class ControllerWorld : public AppLoopTest {
 public:
  ControllerWorld() {
    // The member initializers have run by now, so storage exists although it is declared further
    // down. The identity store is configured through a static call, so it has to be pointed at
    // this test's storage before the keys are used.
    DraxoIdentityStore::configure({.storage = storage});
    NopayCorrelation::clear();
    // The base race succeeds by default; a test that wants another outcome queues it, and queued
    // answers go first.
    api->race.always(raceWon());
    events = NopayEvents::create(
        {.clock = nopayClock,
         .postEvents = [](std::string, json::Json) {
           // Nothing is acknowledged, so every logged event stays in the queue to be read.
           return toolkit::async::makeFailedFuture<NopayEventsResult>(std::make_exception_ptr(std::runtime_error("held")));
         },
         .deviceId = [] { return toolkit::async::makeReadyFuture(std::string("device-1")); },
         .preferences = [] { return Preferences::getInstance(); }});
    // Both loads finish before the controller is created, so it starts with a loaded queue and
    // store.
    settle(events->load());
    settle(store->load());
    controller = makeController();
  }
  ~ControllerWorld() override {
    // The order matters: disposal can leave work on the loop, and draining it lets late failures
    // reach unhandled before the check below.
    controller->dispose();
    executor.runUntilIdle();
    for (const std::string& failure : unhandled) ADD_FAILURE() << "unhandled: " << failure;
    // Drops this test's storage from the static configuration, so the next test does not inherit
    // it.
    DraxoIdentityStore::configure({});
    NopayCorrelation::clear();
  }

  // Each call gives a new controller over the same fakes, which lets a test play an app restart.
  // The request ids come from one counter ("req-1", "req-2"), so they do not repeat between
  // controllers. Some callbacks capture the world, so a controller must not use them after the
  // world is gone.
  std::shared_ptr<NopayController> makeController() {
    return NopayController::create({.api = api,
                                    .picker = picker,
                                    .events = events,
                                    .store = store,
                                    .native = native,
                                    .clock = nopayClock,
                                    .keys = keys,
                                    .checks = checks,
                                    .doors = doors,
                                    .otherVpn = otherVpn,
                                    .clientInfo = NopayClientInfo{.version = "3.4.0+512", .lang = "de", .osVersion = "Windows 11"},
                                    .requestId = [this] { return "req-" + std::to_string(++requestIds); },
                                    .wallMs = [this] { return time::toUnixMillis(clock.wallNow()); }});
  }

  static NopayRaceResult raceWon(NopayVia via = NopayVia::fallback) {
    NopayRaceResult r;
    r.base = NopayBase{via, "https://api.test"};
    r.ms = 12;
    return r;
  }
  static std::shared_ptr<const NopayOffer> offer(std::optional<std::string> id = "offer-1") {
    auto o = std::make_shared<NopayOffer>();
    o->eligible = true;
    o->offerId = std::move(id);
    // Flow and arm differ from those in startAnswer (c and "arm-y"), so a test can tell whether a
    // value came from the offer or from the server's answer.
    o->flow = NopayFlow::b;
    o->arm = "arm-x";
    return o;
  }
  NopayStartParams params(std::string attemptId = "att-1") {
    return NopayStartParams{.offer = offer(), .attemptId = std::move(attemptId)};
  }
  NopayStart startAnswer(std::int64_t trialId = 42) {
    NopayStart s;
    s.contract = "nopay-1";
    s.trialId = trialId;
    s.trialSecret = kSecret;
    s.flow = NopayFlow::c;
    s.arm = "arm-y";
    // Measured on the virtual clock, so running ten minutes forward reaches it.
    s.startExpiresAt = nopayClock->now() + std::chrono::minutes(10);
    s.directCountry = NopayCountryRef{.code = "RU", .name = "Russia", .basis = "ip", .checkUrl = "https://check.test/ru"};
    s.doorsScope = NopayDoorsScope::all;
    return s;
  }
  // With leftS at 300, the trial connects now, expires 300 seconds later and has 300 seconds
  // allowed. active follows from state, so the two cannot disagree.
  TrialStatus status(NopayTrialState state, std::int64_t trialId = 42, std::int64_t leftS = 300) {
    TrialStatus s;
    s.trialId = trialId;
    s.state = state;
    s.active = state == NopayTrialState::active;
    s.connectedAt = nopayClock->now();
    s.expiresAt = nopayClock->now() + std::chrono::seconds(leftS);
    s.allowedS = leftS;
    return s;
  }
  TrialStatus ended(NopayEndReason reason, std::int64_t trialId = 42) {
    // Zero seconds left makes expiresAt equal to connectedAt.
    TrialStatus s = status(NopayTrialState::ended, trialId, 0);
    s.endReason = reason;
    return s;
  }
  NopayPickResult won(std::int64_t leftS = 300, std::vector<std::int64_t> warnAt = {120, 60}) {
    NopayPickResult r;
    r.decision = NopayPickDecision::single;
    r.mode = NopayMode::single;
    NopayConnect connect;
    connect.requestId = "conn-1";
    connect.ruDirect = true;
    r.connect = connect;
    // The trial id is fixed at 42, the default of startAnswer. A test that starts another trial
    // has to change it in the result.
    r.confirm = NopayConfirm{.status = status(NopayTrialState::active, 42, leftS), .warnAtS = std::move(warnAt)};
    return r;
  }
  // Only the failure is filled in; connect and confirm are not set.
  NopayPickResult failed(NopayPickFailureKind kind) {
    NopayPickResult r;
    r.failure = NopayPickFailure{kind, std::nullopt};
    return r;
  }
  // Runs a start to a confirmed route of leftS seconds.
  void startConnected(std::int64_t leftS = 300) {
    // Both answers are queued before the start, since the controller takes them while it runs.
    // Answers left over from earlier in the test would be used first.
    api->starts.value(startAnswer());
    picker->results.value(won(leftS));
    // A failed ASSERT leaves only this helper; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_EQ(await(controller->startTrial(params())).kind, NopayStartOutcomeKind::connected);
  }

  // Names of the events logged so far, in order.
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& item : events->queue()) names.push_back(item.event.value("name", ""));
    return names;
  }
  json::Json lastProps(const std::string& name) const {
    // Stays null when no such event was logged; with several, the last one wins.
    json::Json found;
    for (const auto& item : events->queue()) {
      if (item.event.value("name", "") == name) found = item.event["props"];
    }
    return found;
  }
  int count(const std::string& name) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : eventNames()) n += e == name;
    return n;
  }
  void run(time::Duration d) { executor.advance(d); }

  // Declared first, so it is opened before the fakes below are built and closed after they are
  // destroyed. The members below also depend on their order: the store needs storage.
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<NopayClock> nopayClock = std::make_shared<NopayClock>(NopayClock::sourcesOf(clock));
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<NopayTrialStore> store = std::make_shared<NopayTrialStore>(storage);
  std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
  std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
  std::shared_ptr<ScriptedNative> native = std::make_shared<ScriptedNative>(executor);
  std::shared_ptr<RecordingChecks> checks = std::make_shared<RecordingChecks>();
  std::shared_ptr<RecordingDoors> doors = std::make_shared<RecordingDoors>();
  std::shared_ptr<DraxoNopayKeyProvider> keys = std::make_shared<DraxoNopayKeyProvider>();
  // Read at each detector call, so a test can add an interface after the world is built.
  std::vector<std::string> interfaces{"eth0"};
  std::shared_ptr<OtherVpnDetector> otherVpn = std::make_shared<OtherVpnDetector>(OtherVpnDetector::Sources{
      .ownTunnelActive = [] { return toolkit::async::makeReadyFuture(false); },
      .interfaceNames = [this] { return toolkit::async::makeReadyFuture(interfaces); }});
  std::shared_ptr<NopayEvents> events;
  int requestIds = 0;
  // Empty until the constructor body fills it, because it needs the loaded events.
  std::shared_ptr<NopayController> controller;
};

}  // namespace korvel::app::testing
