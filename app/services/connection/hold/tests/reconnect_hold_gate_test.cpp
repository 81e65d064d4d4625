// The request gate: who waits while a hold is live, and when waiting ends.

#include <gtest/gtest.h>

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/tests/reconnect_hold_fixture.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Hold = ReconnectHold;

constexpr const char* kApi = "https://api.korvelvpn.test/api/services/active";
constexpr const char* kEvents = "https://api.korvelvpn.test/api/events/batch";
constexpr const char* kDiagnostics = "https://api.korvelvpn.test/api/vpn/diagnostics";
constexpr const char* kTrace = "https://check.korvelvpn.test/cdn-cgi/trace";

// Asks mustWait inside a context: none, a token, or the check zone (0, through bypassCheck).
bool mustWaitIn(std::optional<int> context, const std::string& url) {
  auto ask = [url] { return toolkit::async::makeReadyFuture(Hold::mustWait(url)); };
  if (context == 0) return Hold::bypassCheck(ask).value();
  return Hold::bypass(ask, context).value();
}

class ReconnectHoldGateTest : public testing::ReconnectHoldTest {};

TEST_F(ReconnectHoldGateTest, TheLocalMachineIsNeverHeld) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},  {"127.8.9.10", true},      {"[::1]", true},       {"::1", true},
      {"localhost", true},  {"LocalHost", true},       {"app.localhost", true}, {"A.B.LOCALHOST", true},
      {"10.0.0.1", false},  {"localhost.test", false}, {"xlocalhost", false}, {"::2", false},
      {"", false},          {"[127.0.0.1]", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Hold::_isLoopback(c.host), c.loopback) << c.host;

  ASSERT_EQ(arm(), 1);
  Hold::openAppGate();
  for (const char* url : {"http://127.0.0.1:8080/events", "https://[::1]/vpn/diagnostics", "http://localhost/x",
                          "http://ui.localhost:3000/inbox"}) {
    EXPECT_FALSE(Hold::mustWait(url)) << url;
  }
  EXPECT_TRUE(Hold::mustWait("http://127.0.0.2.example.test/x"));
}

TEST_F(ReconnectHoldGateTest, WhoWaitsWhileAHoldIsLive) {
  struct Case {
    const char* name;
    bool owner;            // hold 1 armed
    bool orphanedOwner;    // ... and orphaned
    bool appGate;          // gate -1 open
    bool checkWindow;
    std::optional<int> context;
    const char* url;
    bool waits;
  };
  const std::optional<int> none;
  const Case cases[] = {
      {"no hold", false, false, false, false, none, kEvents, false},
      {"owner: outside waits", true, false, false, false, none, kApi, true},
      {"owner: the owner goes", true, false, false, false, 1, kApi, false},
      {"owner: the owner's deferrable waits", true, false, false, false, 1, kEvents, true},
      {"owner: another token waits", true, false, false, false, 7, kApi, true},
      {"orphaned: outside goes", true, true, false, false, none, kApi, false},
      {"orphaned: deferrable still waits", true, true, false, false, none, kDiagnostics, true},
      {"gate: the gate goes", false, false, true, false, -1, kApi, false},
      {"gate: outside waits", false, false, true, false, none, kApi, true},
      {"gate: the owner of a hold waits for the gate", true, false, true, false, 1, kApi, true},
      {"owner and gate: the gate waits for the owner", true, false, true, false, -1, kApi, true},
      {"check window: the check zone goes", true, false, false, true, 0, kApi, false},
      {"check window: the check zone's deferrable waits", true, false, false, true, 0, kEvents, true},
      {"check window: the trace goes though deferrable", true, false, false, true, 0, kTrace, false},
      {"check window: the trace of the owner waits", true, false, false, true, 1, kTrace, true},
      {"check window: outside still waits", true, false, false, true, none, kApi, true},
      {"check window closed: the check zone waits", true, false, false, false, 0, kApi, true},
      {"check window: the check zone passes a gate too", false, false, true, true, 0, kApi, false},
      {"diagnostics wait for the owner itself", true, false, false, false, 1, kDiagnostics, true},
  };
  for (const Case& c : cases) {
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor});
    if (c.owner) {
      ASSERT_EQ(arm(), 1) << c.name;
    }
    if (c.orphanedOwner) Hold::orphan(1);
    if (c.appGate) {
      ASSERT_EQ(Hold::openAppGate(), -1) << c.name;
    }
    Hold::setCheckWindow(c.checkWindow);
    EXPECT_EQ(mustWaitIn(c.context, c.url), c.waits) << c.name;
    settle(Hold::releaseAll());
  }
}

TEST_F(ReconnectHoldGateTest, HoldingAppTrafficIsWhetherAnOrdinaryRequestWouldWaitHere) {
  EXPECT_FALSE(Hold::holdingAppTraffic());
  ASSERT_EQ(arm(), 1);
  EXPECT_TRUE(Hold::holdingAppTraffic());
  EXPECT_FALSE(Hold::bypass([] { return toolkit::async::makeReadyFuture(Hold::holdingAppTraffic()); }, 1).value());
  Hold::orphan(1);
  EXPECT_FALSE(Hold::holdingAppTraffic());
}

TEST_F(ReconnectHoldGateTest, AWaitingRequestGoesWhenTheHoldIsReleasedOrphanedOrOver) {
  ASSERT_EQ(arm(), 1);
  auto ordinary = Hold::gate(kApi);
  auto deferrable = Hold::gate(kEvents);
  executor.advance(10s);
  EXPECT_FALSE(ordinary.isReady());
  Hold::orphan(1);
  runLoop();
  EXPECT_TRUE(ordinary.isReady()) << "an orphaned hold holds back only deferrable requests";
  EXPECT_FALSE(deferrable.isReady());
  const time::MonoTime deadline = *Hold::deadline;
  executor.advanceUntil([&] { return deferrable.isReady(); }, 80s);
  EXPECT_EQ(now(), deadline) << "the deferrable request goes at the deadline, release or not";

  ASSERT_EQ(arm(), 2);
  auto again = Hold::gate(kApi);
  executor.advance(1s);
  settle(Hold::release(2));
  EXPECT_TRUE(again.isReady());
}

TEST_F(ReconnectHoldGateTest, AWaiterAlsoWaitsForAHoldArmedWhileItWaited) {
  const int gate = Hold::openAppGate();
  auto waiting = Hold::gate(kApi);
  executor.advance(5s);
  ASSERT_EQ(arm(), 1);
  Hold::closeAppGate(gate);
  executor.advance(5s);
  EXPECT_FALSE(waiting.isReady()) << "the owner hold armed meanwhile holds it";
  settle(Hold::release(1));
  EXPECT_TRUE(waiting.isReady());
}

TEST_F(ReconnectHoldGateTest, WhenReleasedWaitsForAnOrphanedHoldToEnd) {
  settle(Hold::whenReleased());
  ASSERT_EQ(arm(), 1);
  Hold::orphan(1);
  auto released = Hold::whenReleased();
  executor.advance(30s);
  EXPECT_FALSE(released.isReady());
  settle(Hold::release(1));
  EXPECT_TRUE(released.isReady());

  ASSERT_EQ(arm(), 2);
  Hold::orphan(2);
  const time::MonoTime deadline = *Hold::deadline;
  auto atDeadline = Hold::whenReleased();
  executor.advanceUntil([&] { return atDeadline.isReady(); }, 80s);
  EXPECT_EQ(now(), deadline);
}

TEST_F(ReconnectHoldGateTest, TheOwnerZoneIsTheLiveOwnersTokenUnlessOrphaned) {
  auto inZone = [](std::optional<int> token) {
    return Hold::bypass([] { return toolkit::async::makeReadyFuture(Hold::inOwnerZone()); }, token).value();
  };
  EXPECT_FALSE(inZone(1));
  ASSERT_EQ(arm(), 1);
  EXPECT_TRUE(inZone(1));
  EXPECT_FALSE(inZone(std::nullopt));
  EXPECT_FALSE(inZone(2));
  Hold::orphan(1);
  EXPECT_FALSE(inZone(1));
}

TEST_F(ReconnectHoldGateTest, TheCheckProxyServesOnlyHttpsOfTheCheckZoneWhileTheWindowIsOpen) {
  auto proxyIn = [](std::optional<int> context, std::string url) {
    auto ask = [url] { return toolkit::async::makeReadyFuture(Hold::proxyFor(url)); };
    return context == 0 ? Hold::bypassCheck(ask).value() : Hold::bypass(ask, context).value();
  };
  Hold::setCheckWindow(true);
  Hold::checkProxy = "127.0.0.1:8899";
  EXPECT_EQ(proxyIn(0, kApi), "PROXY 127.0.0.1:8899");
  EXPECT_EQ(proxyIn(std::nullopt, kApi), std::nullopt);
  EXPECT_EQ(proxyIn(3, kApi), std::nullopt);
  EXPECT_EQ(proxyIn(0, "http://api.korvelvpn.test/x"), std::nullopt);
  EXPECT_EQ(proxyIn(0, "https://localhost/x"), std::nullopt);
  Hold::setCheckWindow(false);
  EXPECT_EQ(proxyIn(0, kApi), std::nullopt);
  EXPECT_FALSE(Hold::ownRequestBlocked(kApi));
}

TEST_F(ReconnectHoldGateTest, WasHeldReadsTheMark) {
  toolkit::http::Extras extra;
  EXPECT_FALSE(Hold::wasHeld(extra));
  extra["reconnect_hold_held"] = std::string("true");
  EXPECT_FALSE(Hold::wasHeld(extra)) << "only a truth value counts";
  extra["reconnect_hold_held"] = true;
  EXPECT_TRUE(Hold::wasHeld(extra));
  EXPECT_TRUE(Hold::isDeferrable("https://x.test/api/v2/referral/status"));
  EXPECT_FALSE(Hold::isDeferrable("https://x.test/api/v2/services?next=/events"));
}

}  // namespace
}  // namespace korvel::app
