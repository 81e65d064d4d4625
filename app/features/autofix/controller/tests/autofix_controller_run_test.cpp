// A run of the controller against the test backend's scripted sessions: the measurement
// decides whether the backend is asked, the check is started with the device report and
// polled to its end, failed fetches and the poll limit fail it with their codes, a check
// refused as too frequent keeps its retry delay, a free-tier service reconnects without a
// check, and what the backend found (failed, applied, all in order) settles the run.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "app/features/autofix/controller/tests/autofix_controller_world.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

class AutofixControllerRunTest : public AutofixControllerWorld {};

TEST_F(AutofixControllerRunTest, AStandardCheckIsStartedPolledAndShown) {
  AutofixControllerPtr c = make();
  run(c->start());
  EXPECT_EQ(seenPhases(), (std::vector<AutofixPhase>{AutofixPhase::preparing, AutofixPhase::starting,
                                                     AutofixPhase::checking, AutofixPhase::ready}));
  ASSERT_TRUE(c->state().has_value());
  ASSERT_TRUE(c->state()->solution.has_value());
  EXPECT_EQ(c->state()->solution->kind, AutofixKind::protocol);
  // The standard session's move to Frankfurt is not offered to this service, which is there.
  EXPECT_EQ(c->state()->alternatives.size(), 1u);
  EXPECT_TRUE(c->placesLoaded());
  EXPECT_EQ(c->closeStatus(), "ready");

  // The check carried the device report stamped with the measurement, and the run's attempt.
  const json::Json fix = latestFix();
  ASSERT_TRUE(fix.is_object());
  EXPECT_EQ(fix["source"], "app");
  EXPECT_EQ(fix["device"]["network_type"], "wifi");
  EXPECT_EQ(fix["device"]["direct_internet"], true);
  EXPECT_EQ(fix["device"]["tunnel_internet"], false);
  EXPECT_EQ(fix["device"]["protocols"][0]["reason"], "tunnel_dead");
  ASSERT_TRUE(c->attemptId().has_value());
  EXPECT_EQ(fix["attempt_ids"][0], *c->attemptId());
  ASSERT_TRUE(c->deviceReport().has_value());
  EXPECT_TRUE(c->deviceReport()->measuredAt.has_value());

  // The dead tunnel was noted for the service's protocol.
  EXPECT_EQ(AutofixTrigger::instance().lastProtocolFor(kService), "korvel-draxo");

  const std::vector<json::Json> checked = written("autofix_network_checked");
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0]["props"]["service_id"], kService);
  EXPECT_EQ(checked[0]["props"]["direct_internet"], true);
  EXPECT_EQ(checked[0]["props"]["tunnel_internet"], false);
  EXPECT_EQ(checked[0]["props"]["was_connected"], true);
  EXPECT_FALSE(checked[0]["props"].contains("tunnel_stuck"));
  EXPECT_EQ(checked[0]["props"]["attempt_id"], *c->attemptId());
  const std::vector<std::string> reasons = operationReasons();
  ASSERT_FALSE(reasons.empty());
  EXPECT_EQ(reasons.front(), "started");
  EXPECT_EQ(std::count(reasons.begin(), reasons.end(), "phase_changed"), 4);
}

TEST_F(AutofixControllerRunTest, TheMeasurementDecidesWhetherTheBackendIsAsked) {
  struct Case {
    const char* name;
    std::optional<AutofixNetworkFacts> facts;  // none: the measurement fails
    bool pending;                              // the measurement outlives its 90 s
    AutofixPhase phase;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"a stuck tunnel", AutofixNetworkFacts{.wasConnected = true, .link = true, .stuck = true}, false,
       AutofixPhase::tunnelStuck, std::nullopt},
      {"no internet at all", AutofixNetworkFacts{.wasConnected = true, .tunnel = false, .link = false}, false,
       AutofixPhase::noInternet, std::nullopt},
      {"internet but not the API", AutofixNetworkFacts{.wasConnected = false, .direct = true, .api = false, .link = true},
       false, AutofixPhase::failed, "api_unreachable"},
      {"a failed measurement", std::nullopt, false, AutofixPhase::failed, "network_check_failed"},
      {"a measurement that outlives its limit", std::nullopt, true, AutofixPhase::tunnelStuck, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    requests.clear();
    measurePending = k.pending;
    measureFailure = k.facts || k.pending ? nullptr : std::make_exception_ptr(std::runtime_error("probe broke"));
    if (k.facts) facts = *k.facts;
    AutofixControllerPtr c = make();
    run(c->start(), 100s);
    EXPECT_EQ(c->phase(), k.phase);
    EXPECT_EQ(c->error(), k.error);
    EXPECT_EQ(requestCount("POST /services/" + kService + "/autofix"), 0u);
    EXPECT_FALSE(c->stopFailed());
    if (k.pending) {
      ASSERT_TRUE(c->facts().has_value());
      EXPECT_TRUE(c->facts()->stuck);
      EXPECT_TRUE(c->facts()->wasConnected);
      EXPECT_TRUE(logs.contains("[autofix] network check timed out: treating the VPN as stuck"));
    }
    if (!k.facts && !k.pending) {
      EXPECT_TRUE(logs.contains("[autofix] network check failed: std::runtime_error"));
      const std::vector<json::Json> checked = written("autofix_network_checked");
      ASSERT_FALSE(checked.empty());
      EXPECT_EQ(checked.back()["props"]["measurement"], "unknown");
    }
    c->dispose();
  }
}

TEST_F(AutofixControllerRunTest, FailedFetchesCountInARow) {
  const json::Json main = {{"kind", "protocol"}, {"protocol", "wireguard"}, {"reason", "protocol_blocked"}};
  // Two failures, then a state: the poll goes on.
  AutofixScript twice = sessionEndingWith(ready(main), 1);
  twice.polls.insert(twice.polls.begin() + 1, AutofixPoll{.status = 503, .code = "upstream_busy", .times = 2});
  autofix().script(kService, twice);
  AutofixControllerPtr c = make();
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::ready);
  c->dispose();

  // A third failure in a row fails the check with its code.
  AutofixScript thrice = sessionEndingWith(ready(main), 1);
  thrice.polls.insert(thrice.polls.begin() + 1, AutofixPoll{.status = 503, .code = "upstream_busy", .times = 3});
  autofix().script(kService, thrice);
  c = make();
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::failed);
  EXPECT_EQ(c->error(), "upstream_busy");
  EXPECT_EQ(latestFix()["polls"], 4);
  // A failed run keeps what it had for the page.
  EXPECT_TRUE(c->facts().has_value());
  EXPECT_TRUE(c->report().has_value());
  EXPECT_TRUE(c->state().has_value());
  EXPECT_EQ(c->closeStatus(), "failed");
}

TEST_F(AutofixControllerRunTest, ACheckThatNeverFinishesTimesOut) {
  autofix().script(kService, AutofixScript::neverFinishing());
  AutofixControllerPtr c = make();
  auto running = c->start();
  advance(148s);
  EXPECT_EQ(c->phase(), AutofixPhase::checking);
  EXPECT_EQ(c->state()->status, AutofixStatus::running);
  run(running, 10s);
  EXPECT_EQ(c->phase(), AutofixPhase::failed);
  EXPECT_EQ(c->error(), "timeout");

  // A status the client does not know keeps polling like running (another service: the
  // first one's check still runs on the backend).
  AutofixScript unknown;
  unknown.polls.push_back({.state = {{"status", "thinking"}}, .times = 3});
  unknown.polls.push_back({.state = ready({{"kind", "redeploy"}, {"reason", "node_broken"}})});
  autofix().script("1003", unknown);
  c = make("1003");
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::ready);
  EXPECT_EQ(latestFix("1003")["polls"], 4);
}

TEST_F(AutofixControllerRunTest, ABackendRefusalKeepsItsCodeAndDetails) {
  autofix().limitNextStart(120);
  AutofixControllerPtr c = make();
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::failed);
  EXPECT_EQ(c->error(), "autofix_too_often");
  EXPECT_EQ(c->errorDetails(), 120);

  // Details that are no whole number are dropped; the feature off is "autofix_unavailable".
  autofix().limitNextStart("soon");
  c = make();
  run(c->start());
  EXPECT_EQ(c->error(), "autofix_too_often");
  EXPECT_EQ(c->errorDetails(), std::nullopt);
  autofix().setAvailable(false);
  c = make();
  run(c->start());
  EXPECT_EQ(c->error(), "autofix_unavailable");
  EXPECT_EQ(c->errorDetails(), std::nullopt);
}

TEST_F(AutofixControllerRunTest, AFreeTierServiceReconnectsWithoutACheck) {
  struct Case {
    AutofixVerdict verdict;
    AutofixPhase phase;
    const char* event;
  };
  const Case cases[] = {{true, AutofixPhase::done, "autofix_traffic_ok"},
                        {false, AutofixPhase::notHelped, "autofix_traffic_still_dead"},
                        {std::nullopt, AutofixPhase::unconfirmed, "autofix_traffic_unknown"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.event);
    requests.clear();
    reconnects.clear();
    verdict = k.verdict;
    AutofixControllerPtr c = make("free:session-9");
    run(c->start());
    EXPECT_EQ(c->phase(), k.phase);
    ASSERT_EQ(reconnects.size(), 1u);
    EXPECT_EQ(reconnects[0].operation, "connect");
    EXPECT_TRUE(c->acted());
    for (const std::string& line : requests) EXPECT_EQ(line.find("/autofix"), std::string::npos) << line;
    const std::vector<json::Json> verdicts = written(k.event);
    ASSERT_FALSE(verdicts.empty());
    EXPECT_EQ(verdicts.back()["props"]["service_id"], "free:session-9");
    EXPECT_FALSE(verdicts.back()["props"].contains("fix_id"));
    c->dispose();
  }
}

TEST_F(AutofixControllerRunTest, WhatTheBackendFoundSettlesTheRun) {
  // The check failed on the backend: its error text is the run's error.
  autofix().script(kService, sessionEndingWith({{"status", "failed"}, {"error", "node_unreachable"}}));
  AutofixControllerPtr c = make();
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::failed);
  EXPECT_EQ(c->error(), "node_unreachable");
  EXPECT_EQ(c->state()->status, AutofixStatus::failed);

  // The backend fixed something itself: the controller verifies at once, without asking
  // whether the tunnel is alive first.
  alive = true;
  autofix().script(kService, sessionEndingWith({{"status", "applied"}}));
  c = make();
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::done);
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_EQ(reconnects[0].operation, "connect");
  EXPECT_EQ(latestFix()["feedback"], json::Json::array({"alive"}));

  // Nothing wrong at all: the owner clears its warnings and the service counts as working.
  AutofixTrigger::recordGaveUp("korvel-draxo", kService);
  ASSERT_EQ(AutofixTrigger::localReason(kService), AutofixLocalReason::tunnelDead);
  autofix().script(kService, sessionEndingWith({{"status", "no_solution"}, {"reason", "all_ok"}}));
  c = make();
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::noSolution);
  EXPECT_EQ(allOks, 1);
  EXPECT_EQ(AutofixTrigger::localReason(kService), AutofixLocalReason::none);
  EXPECT_EQ(c->closeStatus(), "no_solution");

  // Nothing to propose and not all in order: no solution, nothing cleared.
  autofix().script(kService, sessionEndingWith({{"status", "no_solution"}}));
  c = make();
  run(c->start());
  EXPECT_EQ(c->phase(), AutofixPhase::noSolution);
  EXPECT_EQ(allOks, 1);
}

TEST_F(AutofixControllerRunTest, ALaterRunRemembersTheVpnWasUp) {
  AutofixControllerPtr c = make();
  run(c->start());
  ASSERT_TRUE(c->facts()->wasConnected);
  // The first run stopped the VPN; the second measurement finds it down.
  facts = {.wasConnected = false, .direct = true, .api = true, .link = true};
  run(c->start());
  EXPECT_TRUE(c->facts()->wasConnected);
  EXPECT_EQ(c->facts()->tunnel, std::nullopt);
  EXPECT_EQ(measures, 2);
}

TEST_F(AutofixControllerRunTest, AnAccountChangeEndsTheRunSilently) {
  autofix().script(kService, AutofixScript::neverFinishing());
  AutofixControllerPtr c = make();
  auto running = c->start();
  advance(5s);
  ASSERT_EQ(c->phase(), AutofixPhase::checking);
  const std::size_t before = operationReasons().size();
  signInForTest("someone-else");
  run(running, 10s);
  EXPECT_EQ(c->phase(), AutofixPhase::checking);
  EXPECT_FALSE(c->isCurrentAccount());
  EXPECT_FALSE(c->deviceReport().has_value());
  signInForTest(kOwner);
  // The events of the old account were not recorded for it (the new revision drops them).
  EXPECT_EQ(operationReasons().size(), before);
}

}  // namespace
}  // namespace korvel::app::testing
