// The route picker on virtual time with scripted probes, API, tunnel and checks: which
// candidates it tries in which order, how each failure (no banner, a refused connect, a
// tunnel that does not come up, failed site checks, a lost confirm) moves it on, its
// budgets, the prepared pair connect, exit switches, cancel and background time.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/features/nopay/pick/picker/nopay_pick_lifecycle.h"
#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "app/features/nopay/pick/ports/nopay_observed_pick_api.h"
#include "app/features/nopay/pick/tests/pick_fakes.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace testing;  // the fakes
using json::Json;

NopayError apiError(NopayErrorCode code, NopayError::Fields fields = {}) { return NopayError(code, std::move(fields)); }

class NopayPickerTest : public AppLoopTest {
 protected:
  NopayPickInput input() {
    NopayPickInput in;
    in.start.pick = std::make_shared<const NopayPickBudgets>(budgets);
    in.start.singles = singles;
    in.start.entries = entries;
    in.start.pairAvailable = !entries.empty();
    in.start.prepare = prepare;
    in.start.pairReasonHint = hint;
    in.key = NopayTestKey{"k1", "ssh-ed25519 AAAA"};
    in.startedAt = nopayClock.now();
    in.network = network;
    in.flow = flow;
    in.onProgress = [this](const NopayPickProgress& p) { progress.push_back(p.label.value_or("")); };
    return in;
  }
  NopayPickResult pick(NopayPickInput in) {
    toolkit::async::Task<NopayPickResult> running = picker.run(std::move(in));
    executor.advanceUntil([&] { return running.isReady(); }, 30min);
    EXPECT_TRUE(running.isReady());
    return running.future().value();
  }
  NopayPickResult pick() { return pick(input()); }
  std::vector<Json> events(const std::string& name) const {
    std::vector<Json> out;
    for (const auto& [event, props] : logged) {
      if (event == name) out.push_back(props);
    }
    return out;
  }
  void reachable(const std::string& cid, std::int64_t ms, int port = 22) { probe.answers[cid] = {true, ms, std::nullopt, port}; }
  void unreachable(const std::string& cid, const char* code, std::int64_t ms = 300) {
    probe.answers[cid] = {false, ms, std::string(code), 22};
  }

  toolkit::async::Executor::Scope scope{executor};
  NopayClock nopayClock{NopayClock::sourcesOf(clock)};
  FakeProbe probe{executor};
  FakeApi api{executor};
  // The picker talks to the API through the production adapter.
  NopayObservedPickApi<FakeApi> pickApi{api};
  FakeTunnel tunnel{executor};
  FakeChecks checks{executor};
  std::vector<std::pair<std::string, Json>> logged;
  std::vector<std::string> progress;
  NopayPicker picker{{.api = &pickApi,
                      .checks = &checks,
                      .clock = &nopayClock,
                      .log = [this](const std::string& e, const Json& p) { logged.emplace_back(e, p); },
                      .probe = &probe,
                      .tunnel = &tunnel}};

  NopayPickBudgets budgets;
  std::vector<std::shared_ptr<const Candidate>> singles;
  std::vector<std::shared_ptr<const EntryCandidate>> entries;
  bool prepare = false;
  std::optional<std::string> hint;
  std::string network = "wifi";
  NopayFlow flow = NopayFlow::a;
};

TEST_F(NopayPickerTest, TheFastestReachableSingleWinsAndIsConfirmed) {
  singles = {single("c1"), single("c2"), single("c3")};
  reachable("c1", 300);
  reachable("c2", 120, 2087);
  unreachable("c3", "refused");
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.won());
  EXPECT_EQ(r.decision, NopayPickDecision::single);
  EXPECT_EQ(r.mode, NopayMode::single);
  EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"c2"}));
  const NopayConnectRequest& req = api.connectRequests[0];
  EXPECT_EQ(req.port, "2087") << "the probe's fallback port travels as the port hint";
  EXPECT_EQ(req.keyId, "k1");
  EXPECT_EQ(req.n, 1);
  EXPECT_EQ(req.networkType, "wifi");
  ASSERT_EQ(req.probe.size(), 3u);
  EXPECT_EQ(req.probe[2].err, "refused");
  ASSERT_EQ(api.confirmRequests.size(), 1u);
  EXPECT_EQ(api.confirmRequests[0].requestId, r.connect->requestId);
  EXPECT_EQ(api.confirmRequests[0].tunnelMs, 120);
  EXPECT_EQ(r.tunnelMs, 120);
  EXPECT_EQ(r.singlesOk, 2);
  EXPECT_EQ(r.attempts, (std::vector<NopayAttemptRecord>{{"S-c2", std::nullopt}}));
  EXPECT_EQ(tunnel.stops, 0) << "the winning tunnel stays up";
  ASSERT_EQ(events("nopay_probe_result").size(), 3u);
  EXPECT_EQ(events("nopay_probe_result")[2]["err_code"], "refused");
  ASSERT_EQ(events("nopay_pick_finished").size(), 1u);
  EXPECT_EQ(events("nopay_pick_finished")[0]["decision"], "single");
}

TEST_F(NopayPickerTest, EachFailureMovesOnToTheNextCandidate) {
  // c1's connect is refused as unavailable, c2's tunnel does not come up, c3's checks fail,
  // c4 wins; the dead ones are not tried again in the final sweep.
  singles = {single("c1"), single("c2"), single("c3"), single("c4")};
  reachable("c1", 100);
  reachable("c2", 110);
  reachable("c3", 120);
  reachable("c4", 130);
  api.connects["c1"] = {{.error = apiError(NopayErrorCode::candidateUnavailable, {.detail = "auth"})}};
  tunnel.outcomes = {{.ok = false, .ms = 300, .errStage = "handshake", .errCode = "HANDSHAKE_FAILED"},
                     {.ok = true, .ms = 120}};
  checks.runs = {checkRun(false), checkRun(true)};
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.won());
  EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
  EXPECT_EQ(r.attempts, (std::vector<NopayAttemptRecord>{{"S-c1", "key_rejected"},
                                                        {"S-c2", "HANDSHAKE_FAILED"},
                                                        {"S-c3", "checks_failed"},
                                                        {"S-c4", std::nullopt}}));
  EXPECT_EQ(tunnel.stops, 2) << "the failed tunnel and the one whose checks failed";
  const std::vector<Json> results = events("nopay_connect_result");
  ASSERT_GE(results.size(), 2u);
  EXPECT_EQ(results[0]["err_stage"], "profile");
  EXPECT_EQ(results[0]["err_code"], "key_rejected");
  EXPECT_EQ(results[1]["err_stage"], "handshake");
}

TEST_F(NopayPickerTest, ATunnelStartThatOutlastsTheTunnelTimeOutIsCutThere) {
  // The runner answers a start only once the core has reached the node; one whose hello the
  // core keeps retrying must not hold the try past the single tunnel's time-out (6 s).
  singles = {single("c1"), single("c2")};
  reachable("c1", 100);
  reachable("c2", 110);
  tunnel.outcomes = {{.ok = false, .ms = 30000, .errStage = "tunnel_start", .errCode = "HANDSHAKE_FAILED"}};
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.won());
  EXPECT_EQ(r.attempts, (std::vector<NopayAttemptRecord>{{"S-c1", "timeout"}, {"S-c2", std::nullopt}}));
  const std::vector<Json> results = events("nopay_connect_result");
  ASSERT_GE(results.size(), 1u);
  EXPECT_EQ(results[0]["err_stage"], "tunnel_start");
  EXPECT_EQ(results[0]["err_code"], "timeout");
  EXPECT_EQ(results[0]["ms"], 6000);
  EXPECT_EQ(tunnel.stops, 1) << "the start that was cut off is stopped";
  EXPECT_LT(r.elapsed, std::chrono::seconds(7));
}

TEST_F(NopayPickerTest, NothingReachable) {
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<const Candidate>> singles;
    std::vector<std::shared_ptr<const EntryCandidate>> entries;
    std::map<std::string, FakeProbe::Answer> answers;
    NopayPickFailureKind kind;
    std::vector<std::string> connects;
  };
  const std::vector<Case> cases = {
      {"no singles, pairs not available", {}, {}, {}, NopayPickFailureKind::noCandidates, {}},
      {"every probe refused", {single("c1")}, {}, {{"c1", {false, 50, "refused", 22}}}, NopayPickFailureKind::noCandidates, {}},
      {"no banner anywhere: the singles anyway", {single("c1"), single("c2")}, {},
       {{"c1", {false, 200, "tcp_no_banner", 22}}, {"c2", {false, 100, "refused", 22}}}, NopayPickFailureKind::allFailed, {"c1"}},
  };
  for (const Case& c : cases) {
    singles = c.singles;
    entries = c.entries;
    probe.answers = c.answers;
    api.connectRequests.clear();
    api.connects["c1"] = {{.error = apiError(NopayErrorCode::candidateUnavailable)}};
    const NopayPickResult r = pick();
    ASSERT_TRUE(r.failure) << c.what;
    EXPECT_EQ(r.failure->kind, c.kind) << c.what;
    EXPECT_EQ(api.connectKeys(), c.connects) << c.what;
  }
}

TEST_F(NopayPickerTest, NoBannerAnywhereTriesTheEntriesFirstWhenPairsAreAvailable) {
  singles = {single("c1")};
  entries = {entry("e1", "DE", {{1, "NL"}}), entry("e2", "RU", {{1, "FI"}})};
  unreachable("c1", "tcp_no_banner", 100);
  unreachable("e1", "tcp_no_banner", 100);
  unreachable("e2", "tcp_no_banner", 300);
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.won());
  EXPECT_EQ(r.decision, NopayPickDecision::pair);
  EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"e2#1"})) << "a Russian entry first when no single is reachable";
  EXPECT_EQ(api.connectRequests[0].pairReason, "no_single_reachable");
}

TEST_F(NopayPickerTest, ALateSingleJoinsTheRunningPhase) {
  // Enough is one per kind: the measurement ends with c1's answer; c2 answers later, while
  // c1's connect is in flight, and is tried next.
  budgets.probe.enough = 1;
  singles = {single("c1"), single("c2")};
  reachable("c1", 100);
  reachable("c2", 700);
  api.connects["c1"] = {{.error = apiError(NopayErrorCode::serverError), .delay = 1s}};
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.won());
  EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(r.singlesOk, 2) << "the late answer counts";
  EXPECT_EQ(api.connectRequests[0].probe.size(), 1u) << "reports are of the first measurement only";
}

TEST_F(NopayPickerTest, TheOrderOfPhasesByFlowHintAndPlan) {
  struct Case {
    const char* what;
    NopayFlow flow;
    std::optional<std::string> hint;
    std::optional<bool> planPairFirst;
    std::vector<std::string> connects;
    std::optional<std::string> pairReason;
  };
  // Every single fails at the API; the pair then wins.
  const std::vector<Case> cases = {
      {"flow A: singles first, at least three of them", NopayFlow::a, std::nullopt, std::nullopt,
       {"c1", "c2", "c3", "c4", "e1#1"}, "singles_connect_failed"},
      {"flow C: pairs first", NopayFlow::c, std::nullopt, std::nullopt, {"e1#1"}, std::nullopt},
      {"the API only through a door: pairs first", NopayFlow::a, "api_only_via_door", std::nullopt, {"e1#1"},
       "api_only_via_door"},
      {"the plan asks for pairs", NopayFlow::b, std::nullopt, true, {"e1#1"}, std::nullopt},
      {"the plan does not", NopayFlow::b, std::nullopt, false, {"c1", "c2", "c3", "c4", "e1#1"}, "singles_connect_failed"},
  };
  for (const Case& c : cases) {
    singles = {single("c1", "FR"), single("c2", "FR"), single("c3", "FR"), single("c4", "FR")};
    entries = {entry("e1", "DE", {{1, "NL"}})};
    for (const char* cid : {"c1", "c2", "c3", "c4"}) {
      reachable(cid, 100);
      api.connects[cid] = {{.error = apiError(NopayErrorCode::timeout), .delay = 1s}};
    }
    reachable("e1", 50);
    flow = c.flow;
    hint = c.hint;
    NopayPickInput in = input();
    if (c.planPairFirst) {
      const bool pairFirst = *c.planPairFirst;
      in.planner = [this, pairFirst](NopayPickMeasurement) {
        NopayPickPlan plan;
        plan.pairFirst = pairFirst;
        return later(executor, 1ms, std::optional<NopayPickPlan>(plan));
      };
    }
    api.connectRequests.clear();
    const NopayPickResult r = pick(std::move(in));
    ASSERT_TRUE(r.won()) << c.what;
    EXPECT_EQ(r.decision, NopayPickDecision::pair) << c.what;
    EXPECT_EQ(api.connectKeys(), c.connects) << c.what;
    EXPECT_EQ(r.pairReason, c.pairReason) << c.what;
  }
}

TEST_F(NopayPickerTest, APreparedPairConnectOnlyWithFewSinglesOrOnCellular) {
  struct Case {
    const char* what;
    int singlesReachable;
    std::string network;
    bool prepared;
  };
  const std::vector<Case> cases = {
      {"five singles on wifi", 5, "wifi", false},
      {"one single on wifi", 1, "wifi", true},
      {"five singles on cellular", 5, "cellular", true},
  };
  for (const Case& c : cases) {
    singles.clear();
    for (int i = 1; i <= c.singlesReachable; ++i) {
      const std::string cid = "c" + std::to_string(i);
      singles.push_back(single(cid));
      reachable(cid, 100 + i);
    }
    entries = {entry("e1", "DE", {{1, "NL"}})};
    reachable("e1", 50);
    prepare = true;
    network = c.network;
    api.connectRequests.clear();
    const NopayPickResult r = pick();
    ASSERT_TRUE(r.won()) << c.what;
    EXPECT_EQ(r.decision, NopayPickDecision::single) << c.what;
    EXPECT_EQ(r.prepared, c.prepared) << c.what;
    const std::vector<std::string> keys = api.connectKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "e1#1(prepared)"), c.prepared ? 1 : 0) << c.what;
  }
}

TEST_F(NopayPickerTest, ThePreparedConnectIsTakenByThePairPhase) {
  singles = {single("c1")};
  entries = {entry("e1", "DE", {{1, "NL"}})};
  reachable("c1", 100);
  reachable("e1", 50);
  prepare = true;
  api.connects["c1"] = {{.error = apiError(NopayErrorCode::candidateUnavailable)}};
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.won());
  EXPECT_EQ(r.decision, NopayPickDecision::pair);
  EXPECT_TRUE(r.preparedUsed);
  EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"e1#1(prepared)", "c1"})) << "no second pair connect";
  ASSERT_EQ(tunnel.envelopes.size(), 1u);
  EXPECT_EQ(tunnel.envelopes[0], "p-conn-e1#1-1");
  const std::vector<Json> prepared = events("nopay_pair_prepared");
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0]["used"], true);
}

TEST_F(NopayPickerTest, APreparedConnectNearTheEndOfItsLeaseIsNotTaken) {
  // The single takes 86 s to fail; the prepared answer (lease 90 s) is then too old.
  budgets.budgetS = 300;
  budgets.singleBudgetS = 200;
  singles = {single("c1")};
  entries = {entry("e1", "DE", {{1, "NL"}})};
  reachable("c1", 100);
  reachable("e1", 50);
  prepare = true;
  api.connects["c1"] = {{.error = apiError(NopayErrorCode::serverError), .delay = 86s}};
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.won());
  EXPECT_TRUE(r.prepared);
  EXPECT_FALSE(r.preparedUsed);
  EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"e1#1(prepared)", "c1", "e1#1"}));
}

TEST_F(NopayPickerTest, ChecksFailingOnTheFirstExitSwitchToTheSecondOfTheSameEntry) {
  flow = NopayFlow::c;
  entries = {entry("e1", "DE", {{1, "NL"}, {2, "FI"}}), entry("e2", "PL", {{1, "SE"}})};
  reachable("e1", 50);
  reachable("e2", 60);
  struct Case {
    const char* what;
    bool reconnect;
    std::deque<NopayCheckRun> runs;
    bool won;
    std::vector<std::string> connects;
  };
  const std::vector<Case> cases = {
      {"a switch that reconnects", true, {checkRun(false), checkRun(true)}, true, {"e1#1"}},
      {"a switch on the running tunnel", false, {checkRun(false), checkRun(true)}, true, {"e1#1"}},
      {"the second exit fails too: the next entry", true, {checkRun(false), checkRun(false), checkRun(true)}, true,
       {"e1#1", "e2#1"}},
  };
  for (const Case& c : cases) {
    api.connectRequests.clear();
    api.confirmRequests.clear();
    api.switchRequests.clear();
    api.switches = {{std::nullopt, c.reconnect}};
    checks.runs = c.runs;
    checks.kinds.clear();
    const NopayPickResult r = pick();
    EXPECT_EQ(r.won(), c.won) << c.what;
    EXPECT_EQ(api.connectKeys(), c.connects) << c.what;
    ASSERT_EQ(api.switchRequests.size(), 1u) << c.what;
    EXPECT_EQ(api.switchRequests[0].exitRank, 2) << c.what;
    EXPECT_EQ(api.switchRequests[0].reason, NopaySwitchReason::checkFailed) << c.what;
    ASSERT_GE(checks.kinds.size(), 2u) << c.what;
    EXPECT_EQ(checks.kinds[1], NopayCheckRunKind::afterSwitch) << c.what;
    if (c.connects.size() == 1) {
      // Confirmed under the first connect's request id.
      ASSERT_EQ(api.confirmRequests.size(), 1u) << c.what;
      EXPECT_EQ(api.confirmRequests[0].requestId, "conn-e1#1-1") << c.what;
      EXPECT_EQ(api.confirmRequests[0].tunnelMs.has_value(), c.reconnect) << c.what << ": no tunnel time without a new tunnel";
      EXPECT_EQ(r.connect->requestId, "switch-2") << c.what;
    }
  }
}

TEST_F(NopayPickerTest, BusyWaitsAndRetriesTheSameCandidateOnce) {
  struct Case {
    std::optional<std::int64_t> retryAfter;
    time::Duration wait;
  };
  for (const Case& c : std::vector<Case>{{10, 3s}, {std::nullopt, 2s}}) {
    singles = {single("c1"), single("c2")};
    reachable("c1", 100);
    reachable("c2", 200);
    api.connects["c1"] = {{.error = apiError(NopayErrorCode::busy, {.retryAfterSeconds = c.retryAfter})}};
    api.connectRequests.clear();
    api.connectTimes.clear();
    const NopayPickResult r = pick();
    ASSERT_TRUE(r.won());
    EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"c1", "c1", "c2"})) << "one wait per candidate";
    EXPECT_EQ(api.connectTimes[1] - api.connectTimes[0], 100ms + c.wait);
  }
}

TEST_F(NopayPickerTest, ErrorsThatEndThePick) {
  struct Case {
    const char* what;
    NopayErrorCode code;
    NopayPickFailureKind kind;
  };
  for (const Case& c : std::vector<Case>{{"budget", NopayErrorCode::budget, NopayPickFailureKind::budget},
                                         {"expired", NopayErrorCode::expired, NopayPickFailureKind::error}}) {
    singles = {single("c1"), single("c2")};
    reachable("c1", 100);
    reachable("c2", 200);
    api.connects["c1"] = {{.error = apiError(c.code)}};
    api.connectRequests.clear();
    const NopayPickResult r = pick();
    ASSERT_TRUE(r.failure) << c.what;
    EXPECT_EQ(r.failure->kind, c.kind) << c.what;
    ASSERT_TRUE(r.failure->error) << c.what;
    EXPECT_EQ(r.failure->error->code(), c.code) << c.what;
    EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"c1"})) << c.what;
  }
  // The system refused the tunnel: the pick ends, the tunnel is stopped.
  api.connects.clear();
  tunnel.outcomes = {{.ok = false, .ms = 10, .errStage = "permission", .errCode = "os_denied", .granted = false}};
  const int stopsBefore = tunnel.stops;
  const NopayPickResult denied = pick();
  ASSERT_TRUE(denied.failure);
  EXPECT_EQ(denied.failure->kind, NopayPickFailureKind::permissionDenied);
  EXPECT_GE(tunnel.stops - stopsBefore, 1);
  EXPECT_EQ(events("nopay_permission_result").back()["granted"], false);
}

TEST_F(NopayPickerTest, ALostConfirmIsSentOnceMoreThenTheCandidateIsDead) {
  singles = {single("c1"), single("c2")};
  reachable("c1", 100);
  reachable("c2", 200);
  api.confirms = {apiError(NopayErrorCode::network), apiError(NopayErrorCode::network)};
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.won());
  EXPECT_EQ(api.confirmRequests.size(), 3u) << "twice for c1, once for c2";
  EXPECT_EQ(api.confirmRequests[0].requestId, api.confirmRequests[1].requestId);
  EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"c1", "c2"})) << "c1 is not tried again";
  EXPECT_EQ(r.attempts.front(), (NopayAttemptRecord{"S-c1", "network"}));
}

TEST_F(NopayPickerTest, TheFinalSweepRetriesApiFailuresWithLongerTimeouts) {
  singles = {single("c1")};
  reachable("c1", 100);
  api.connects["c1"] = {{.error = apiError(NopayErrorCode::timeout), .delay = 2s},
                        {.error = apiError(NopayErrorCode::timeout), .delay = 2s}};
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.failure);
  EXPECT_EQ(r.failure->kind, NopayPickFailureKind::allFailed);
  ASSERT_EQ(api.connectKeys(), (std::vector<std::string>{"c1", "c1"}));
  EXPECT_EQ(api.connectRequests[0].port, "") << "no hint outside the sweep";
  EXPECT_EQ(api.connectRequests[1].port, "auto");
  EXPECT_EQ(api.connectTimeouts[0], time::Duration(2s));
  EXPECT_EQ(api.connectTimeouts[1], time::Duration(12s));
}

TEST_F(NopayPickerTest, TheBudgetEndsThePhases) {
  // Every connect takes 5 s and times out: with a 20 s budget the pick stops trying once
  // less than 3 s are left, and the first try of the run gets at least 15 s.
  budgets.budgetS = 20;
  budgets.connectTimeoutSingleMs = 5000;
  for (int i = 1; i <= 6; ++i) {
    const std::string cid = "c" + std::to_string(i);
    singles.push_back(single(cid));
    reachable(cid, 100);
    api.connects[cid] = {{.error = apiError(NopayErrorCode::candidateUnavailable), .delay = 5s}};
  }
  const NopayPickResult r = pick();
  ASSERT_TRUE(r.failure);
  EXPECT_EQ(r.failure->kind, NopayPickFailureKind::budget);
  EXPECT_EQ(api.connectRequests.size(), 4u) << "tries start at 0.1, 5.1, 10.1 and 15.1 s; none with under 3 s left";
  EXPECT_LE(r.elapsed, 21s);
}

TEST_F(NopayPickerTest, ACancelDuringAConnectEndsThePickAtOnce) {
  singles = {single("c1")};
  reachable("c1", 100);
  api.connects["c1"] = {{.hang = true}};
  toolkit::async::Task<NopayPickResult> running = picker.run(input());
  executor.advance(1s);
  ASSERT_EQ(api.connectRequests.size(), 1u);
  ASSERT_FALSE(running.isReady());
  picker.cancel();
  executor.runUntilIdle();
  ASSERT_TRUE(running.isReady()) << "no wait for the backend";
  const NopayPickResult r = running.future().value();
  ASSERT_TRUE(r.failure);
  EXPECT_EQ(r.failure->kind, NopayPickFailureKind::cancelled);
  EXPECT_GE(tunnel.stops, 1);
  // A planner that answers none cancels too.
  NopayPickInput in = input();
  in.planner = [this](NopayPickMeasurement) { return later(executor, 1ms, std::optional<NopayPickPlan>()); };
  EXPECT_EQ(pick(std::move(in)).failure->kind, NopayPickFailureKind::cancelled);
}

TEST_F(NopayPickerTest, BackgroundTimeAndThePlannerWaitAreNotCounted) {
  singles = {single("c1")};
  reachable("c1", 100);
  NopayPickInput in = input();
  in.planner = [this](NopayPickMeasurement m) {
    EXPECT_EQ(m.singles.size(), 1u);
    EXPECT_EQ(m.msByCid.at("c1"), 100);
    return later(executor, 60s, std::optional<NopayPickPlan>(NopayPickPlan{}));
  };
  // Hidden for 20 s in the middle of the 60 s quiz: the overlap is not excluded twice.
  toolkit::async::Task<NopayPickResult> running = picker.run(std::move(in));
  executor.advance(30s);
  NopayPickLifecycle::apply(picker, toolkit::ui::AppLifecycleState::hidden);
  executor.advance(20s);
  NopayPickLifecycle::apply(picker, toolkit::ui::AppLifecycleState::inactive);
  NopayPickLifecycle::apply(picker, toolkit::ui::AppLifecycleState::resumed);
  executor.advanceUntil([&] { return running.isReady(); }, 10min);
  ASSERT_TRUE(running.isReady());
  const NopayPickResult r = running.future().value();
  ASSERT_TRUE(r.won());
  // 0.1 s probe, the connect (0.1), tunnel (0.12), checks (0.2) and confirm (0.1) count.
  EXPECT_EQ(r.elapsed, 620ms);

  // A run started while hidden counts the background from its own start only.
  NopayPickLifecycle::apply(picker, toolkit::ui::AppLifecycleState::paused);
  executor.advance(50s);
  const NopayPickResult hidden = pick();
  NopayPickLifecycle::apply(picker, toolkit::ui::AppLifecycleState::resumed);
  EXPECT_EQ(hidden.elapsed, 0ms) << "all of it in the background";
}

TEST_F(NopayPickerTest, TheFirstRunOfTheProcessProbesLonger) {
  singles = {single("c1")};
  reachable("c1", 100);
  pick();
  pick();
  ASSERT_EQ(probe.specs.size(), 2u);
  EXPECT_EQ(probe.specs[0].timeout_ms, 3000);
  EXPECT_EQ(probe.specs[1].timeout_ms, 2000);
}

TEST_F(NopayPickerTest, AWantedCountryOrdersSinglesAndPicksItsExits) {
  flow = NopayFlow::c;
  entries = {entry("e1", "DE", {{1, "NL"}, {2, "FI"}, {3, "FI"}}), entry("e2", "PL", {{1, "FI"}})};
  reachable("e1", 50);
  reachable("e2", 60);
  checks.runs = {checkRun(false), checkRun(true)};
  NopayPickInput in = input();
  in.planner = [this](NopayPickMeasurement) {
    NopayPickPlan plan;
    plan.wantedCountry = " fi ";
    plan.localDirect = true;
    return later(executor, 1ms, std::optional<NopayPickPlan>(plan));
  };
  api.switches = {{apiError(NopayErrorCode::switchLimit), true}};
  const NopayPickResult r = pick(std::move(in));
  ASSERT_TRUE(r.won());
  // e1's first Finnish exit (rank 2), its switch to rank 3 refused; then e2's rank 1.
  EXPECT_EQ(api.connectKeys(), (std::vector<std::string>{"e1#2", "e2#1"}));
  ASSERT_EQ(api.switchRequests.size(), 1u);
  EXPECT_EQ(api.switchRequests[0].exitRank, 3);
  EXPECT_EQ(api.connectRequests[0].localDirect, true);
  const std::vector<Json> switched = events("nopay_route_switched");
  ASSERT_FALSE(switched.empty());
  EXPECT_EQ(switched.back()["reason"], "check_failed");
  EXPECT_EQ(switched.back()["wanted_country"], "FI");
}

}  // namespace
}  // namespace korvel::app
