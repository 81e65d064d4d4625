// Recovering the VPN and ending a visit: a stuck tunnel stopped by force and reconnected (or
// checked again), the return of a VPN the check took down, the home screen's check window
// running out, and what disposing records for each phase.

#include <gtest/gtest.h>

#include <chrono>

#include "app/features/autofix/controller/tests/autofix_controller_world.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

class AutofixControllerRecoverTest : public AutofixControllerWorld {
 protected:
  // Leaves the controller in tunnelStuck, then swaps the facts. With `stuck` still set, a check
  // started after the forced stop would measure the same state and end in tunnelStuck again.
  AutofixControllerPtr stuck() {
    facts = {.wasConnected = true, .link = true, .stuck = true};
    AutofixControllerPtr c = make();
    run(c->start());
    EXPECT_EQ(c->phase(), AutofixPhase::tunnelStuck);
    facts = deadTunnel();
    return c;
  }
};

TEST_F(AutofixControllerRecoverTest, AStuckTunnelIsStoppedAndReconnected) {
  AutofixControllerPtr c = stuck();
  run(c->stopAndReconnect());
  EXPECT_EQ(c->phase(), AutofixPhase::done);
  EXPECT_TRUE(c->acted());
  // What was measured before the stop no longer describes the tunnel, so it is dropped.
  EXPECT_FALSE(c->facts().has_value());
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_EQ(reconnects[0].operation, "reconnect");
  EXPECT_TRUE(logs.contains("[autofix] stop and reconnect: stopped=true"));
  EXPECT_TRUE(logs.contains("[autofix] stop and reconnect: traffic=true"));
  const std::vector<json::Json> checked = written("autofix_network_checked");
  // The first event comes from the check that found the tunnel stuck, the second from the forced
  // stop.
  ASSERT_EQ(checked.size(), 2u);
  EXPECT_EQ(checked[1]["props"]["step"], "force_stop");
  EXPECT_EQ(checked[1]["props"]["stopped"], true);
  EXPECT_EQ(checked[1]["props"]["traffic"], true);
}

TEST_F(AutofixControllerRecoverTest, AForceStopThatFailsOrHangsLeavesTheTunnelStuck) {
  struct Case {
    const char* name;
    bool answer;
    bool pending;
  };
  // "refused" answers false at once. "hanging" gives no answer at all, so its `true` must not
  // count as a stop.
  for (const Case& k : {Case{"refused", false, false}, Case{"hanging", true, true}}) {
    SCOPED_TRACE(k.name);
    forceStopAnswer = k.answer;
    forceStopPending = k.pending;
    AutofixControllerPtr c = stuck();
    auto stopping = c->stopAndReconnect();
    if (k.pending) {
      // At 39 s the stop is still being waited for; the run that follows ends the wait as a failed
      // stop.
      advance(39s);
      EXPECT_EQ(c->phase(), AutofixPhase::forceStopping);
    }
    run(stopping, 5s);
    EXPECT_EQ(c->phase(), AutofixPhase::tunnelStuck);
    EXPECT_TRUE(c->stopFailed());
    EXPECT_TRUE(reconnects.empty());
    const std::vector<json::Json> checked = written("autofix_network_checked");
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked.back()["props"]["stopped"], false);
    // No reconnect was tried, so there is no traffic result to record, not even a false one.
    EXPECT_FALSE(checked.back()["props"].contains("traffic"));
    // The user may try again.
    forceStopPending = false;
    // A failed stop is not final: the same controller goes from tunnelStuck to done once the stop
    // succeeds.
    forceStopAnswer = true;
    run(c->stopAndReconnect());
    EXPECT_EQ(c->phase(), AutofixPhase::done);
    reconnects.clear();
    c->dispose();
  }
}

TEST_F(AutofixControllerRecoverTest, AReconnectWithoutTrafficAfterTheStopChecksAgain) {
  AutofixControllerPtr c = stuck();
  const int before = c->run();
  // The stop itself works but the reconnect brings no traffic, which leads into a fresh check
  // instead of notHelped.
  verdict = false;
  run(c->stopAndReconnect());
  EXPECT_EQ(c->run(), before + 2) << "the stop's run, then a new check";
  EXPECT_EQ(c->phase(), AutofixPhase::ready);
  // One measurement found the tunnel stuck, the other belongs to the new check.
  EXPECT_EQ(measures, 2);
  // The new check starts clean: the forced stop before it no longer counts as the user having
  // acted.
  EXPECT_FALSE(c->acted());
  EXPECT_TRUE(logs.contains("[autofix] stop and reconnect: traffic=false"));
}

// Measured facts decide first: "the tunnel was down" restores nothing although the window is open.
// The window matters when nothing was measured. A dead tunnel is brought back when the check ends
// in all_ok, and applying a solution rules the return out.
TEST_F(AutofixControllerRecoverTest, TheVpnComesBackOnlyWhenTheCheckTookItDown) {
  struct Case {
    const char* name;
    std::optional<AutofixNetworkFacts> facts;  // none: the check never measured
    bool windowOpen;
    json::Json last;  // the check's end
    bool apply;
    int restores;
  };
  const json::Json readyState = ready({{"kind", "protocol"}, {"protocol", "wireguard"}});
  const json::Json allOk = {{"status", "no_solution"}, {"reason", "all_ok"}};
  const AutofixNetworkFacts upAndWorking{.wasConnected = true, .tunnel = true, .direct = true, .api = true, .link = true};
  const AutofixNetworkFacts wasDown{.wasConnected = false, .direct = true, .api = true, .link = true};
  const Case cases[] = {
      {"the tunnel was up and carried traffic", upAndWorking, false, readyState, false, 1},
      {"the tunnel was down", wasDown, true, readyState, false, 0},
      {"the tunnel was dead", deadTunnel(), false, readyState, false, 0},
      {"the tunnel was dead but all is in order", deadTunnel(), false, allOk, false, 1},
      {"the user applied a solution", upAndWorking, false, readyState, true, 0},
      {"not measured, the window open", std::nullopt, true, readyState, false, 1},
      {"not measured, no window", std::nullopt, false, readyState, false, 0},
  };
  int service = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    restores = 0;
    windowOpen = k.windowOpen;
    const std::string id = "80" + std::to_string(++service);
    addServiceAs(id);
    autofix().script(id, sessionEndingWith(k.last));
    AutofixControllerPtr c = make(id);
    // Without facts the check is not started, so the controller has nothing measured to go by.
    if (k.facts) {
      facts = *k.facts;
      run(c->start());
    }
    if (k.apply) run(c->apply(0));
    run(c->restoreIfNeeded());
    // The repeated call must find the return already done; a second restore would make the count
    // 2.
    run(c->restoreIfNeeded());
    EXPECT_EQ(restores, k.restores) << "at most once per run";
    c->dispose();
  }
}

TEST_F(AutofixControllerRecoverTest, TheCheckWindowRunningOutFailsACheckStillUnderWay) {
  autofix().script(kService, AutofixScript::neverFinishing());
  AutofixControllerPtr c = make();
  auto running = c->start();
  advance(10s);
  ASSERT_EQ(c->phase(), AutofixPhase::checking);
  // Giving up the check moves the run number on, which is how the poll still under way can tell
  // that it belongs to an old run.
  const int before = c->run();
  c->expireCheck();
  EXPECT_EQ(c->phase(), AutofixPhase::failed);
  EXPECT_EQ(c->error(), "timeout");
  EXPECT_EQ(c->run(), before + 1);
  // The old run's poll ends at its next wait without a change.
  const int polls = latestFix()["polls"].get<int>();
  run(running, 5s);
  // The old poll may be in the middle of a wait, so one more request is allowed before it stops.
  EXPECT_LE(latestFix()["polls"].get<int>(), polls + 1);
  EXPECT_EQ(c->phase(), AutofixPhase::failed);

  // In any other phase it changes nothing.
  AutofixControllerPtr shown = make("1003");
  run(shown->start());
  ASSERT_EQ(shown->phase(), AutofixPhase::ready);
  shown->expireCheck();
  EXPECT_EQ(shown->phase(), AutofixPhase::ready);
  EXPECT_EQ(shown->error(), std::nullopt);
}

TEST_F(AutofixControllerRecoverTest, DisposingRecordsWhyTheVisitEnded) {
  struct Case {
    const char* name;
    AutofixPhase phase;
    const char* reason;
  };
  const Case cases[] = {
      {"while checking", AutofixPhase::checking, "cancelled_locally"},
      {"while reconnecting", AutofixPhase::reconnecting, "view_closed_continuing"},
      {"with solutions shown", AutofixPhase::ready, "view_closed"},
  };
  int service = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string id = "90" + std::to_string(++service);
    addServiceAs(id);
    // A script without an end holds the controller in checking; the standard one reaches ready
    // within the 20 s below.
    autofix().script(id, k.phase == AutofixPhase::checking ? AutofixScript::neverFinishing() : AutofixScript::standard());
    AutofixControllerPtr c = make(id);
    auto running = c->start();
    advance(k.phase == AutofixPhase::checking ? 3s : 20s);
    if (k.phase == AutofixPhase::reconnecting) {
      // Set before apply, so that the owner's verdict stays open and the phase holds at
      // reconnecting.
      reconnectPending = true;
      // Not waited for, since it cannot finish while the verdict is open; the controller is
      // disposed in the middle of it.
      c->apply(0).ignore();
      advance(1s);
    }
    ASSERT_EQ(c->phase(), k.phase);
    c->dispose();
    c->dispose();
    EXPECT_TRUE(c->disposed());
    const std::vector<std::string> reasons = operationReasons();
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.back(), k.reason);
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), k.reason), 1) << "a second dispose records nothing";
    // Nothing changes afterwards: no phase and no event.
    written("ui_action");
    // Counted after the flush above, so events recorded before the end of the visit are not taken
    // for new ones.
    const std::size_t events = recorded.all("account_" + kOwner).size();
    c->event("autofix_closed");
    // A verdict that arrives after dispose must not move the phase to done.
    if (pendingReconnect) pendingReconnect->complete(AutofixVerdict(true));
    advance(20s);
    EXPECT_EQ(c->phase(), k.phase);
    EXPECT_EQ(written("autofix_closed").size(), 0u);
    EXPECT_LE(recorded.all("account_" + kOwner).size(), events + 1) << "only the test's own flush marker";
    // Puts the switch and the open verdict back, or the next case would complete the reconnect of
    // this one.
    reconnectPending = false;
    pendingReconnect.reset();
  }
}

}  // namespace
}  // namespace korvel::app::testing
