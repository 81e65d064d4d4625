// Starts of every kind that runs here against the fake runner's "com.korvelvpn.vpn", on
// virtual time: the runner's status replies are scripted poll by poll, the rest is the
// fake's model (a stop takes the tunnel down, so an undo's reads confirm it).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "app/services/protocols/windows/tests/windows_driver_test_support.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"

namespace korvel::app::windows_driver_testing {
namespace {

using namespace std::chrono_literals;
using toolkit::channels::EncodableMap;

ConnectResult success() { return {ConnectResultReason::success, std::nullopt}; }
ConnectResult timedOut(const char* detail) { return {ConnectResultReason::timeout, detail}; }

// One start: what the kind's status method answers, in order (the pre-start read first,
// then the polls); the fake's model answers once they are used up.
struct StartScenario {
  std::string name;
  std::vector<std::string> statusTexts;
  ConnectResult expected;
  // Status reads between the connect method and the answer or the undo.
  int polls;
  // From the connect method's arrival to the answer.
  time::Duration answeredAfter;
  // The start was undone: the kind's stop method went out after the connect method.
  bool undone;

  friend void PrintTo(const StartScenario& c, std::ostream* os) { *os << c.name; }
};

class StartTest : public WindowsDriverTest,
                  public ::testing::WithParamInterface<std::tuple<KindCase, StartScenario>> {};

TEST_P(StartTest, PollsUntilConnectedOrUndoesTheStart) {
  const auto& [kind, s] = GetParam();
  vpn().script(kind.status, textReplies(s.statusTexts));
  WindowsVPNProtocol driver(kind.type);

  auto result = driver.connect(kind.config);
  settle(result);
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), s.expected);

  // One set-up, one read, the start, then the polls; no stop before a start from "disconnected".
  const std::vector<std::string> methods = vpn().methods();
  ASSERT_GE(methods.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(methods.begin(), methods.begin() + 3),
            (std::vector<std::string>{"setupVPN", kind.status, kind.connect}));
  const fakes::RecordedCall start = *vpn().lastCall(kind.connect);
  EXPECT_EQ(vpn().callCount(kind.connect), 1u);

  // The configuration travels as it came, the proxy family's as its engine's document, and
  // only the proxy family names its engine.
  EncodableMap arguments{{"config", kind.sent()}};
  if (!kind.protocol.empty()) arguments.set("protocol", kind.protocol);
  EXPECT_EQ(start.arguments, toolkit::channels::EncodableValue(arguments));

  const std::vector<fakes::RecordedCall> stops = callsAfter(start.index, kind.disconnect);
  ASSERT_EQ(stops.size(), s.undone ? 1u : 0u);
  const std::size_t pollsEnd = s.undone ? stops.front().index : methods.size();
  int polls = 0;
  for (const fakes::RecordedCall& read : callsAfter(start.index, kind.status)) {
    if (read.index < pollsEnd) ++polls;
  }
  EXPECT_EQ(polls, s.polls);
  const std::vector<fakes::RecordedCall> reads = callsAfter(start.index, kind.status);
  for (std::size_t i = 0; i < reads.size() && reads[i].index < pollsEnd; ++i) {
    // Polls 200 ms apart, the last read after the 60th poll at once.
    const time::Duration expected = std::min<int>(static_cast<int>(i) + 1, WindowsVPNProtocol::kStartPolls) * 200ms;
    EXPECT_EQ(reads[i].at - start.at, expected) << "read " << i;
  }
  EXPECT_EQ(executor.now() - start.at, s.answeredAfter);
  if (s.undone) {
    EXPECT_FALSE(logged("failed start not fully undone")) << "the fake's stop confirms";
  }
  EXPECT_TRUE(unhandledFailures().empty()) << ::testing::PrintToString(unhandled);
}

const StartScenario kStartScenarios[] = {
    {"ConnectedAtTheFirstPoll", {"disconnected", "connected"}, success(), 1, 200ms, false},
    {"ConnectingDisconnectingAndOtherTextsKeepPolling",
     {"disconnected", "connecting", "disconnecting", "Connected", "", "up", "connected"},
     success(),
     6,
     1200ms,
     false},
    {"DisconnectedThroughTheFirst25PollsThenConnected",
     times(1, "disconnected") + times(25, "disconnected") + times(1, "connected"), success(), 26, 5200ms, false},
    {"ConnectedAtTheLastPoll", times(1, "disconnected") + times(59, "connecting") + times(1, "connected"), success(),
     60, 12s, false},
    {"ConnectedAtTheReadAfterTheLastPoll", times(1, "disconnected") + times(60, "connecting") + times(1, "connected"),
     success(), 61, 12s, false},
    // The stop's first read comes 500 ms after the stop method.
    {"DisconnectedAtThe26thPoll", times(1, "disconnected") + times(25, "connecting") + times(1, "disconnected"),
     timedOut("dropped back to disconnected"), 26, 5200ms + 500ms, true},
    {"DisconnectedFromThe26thPollAfterConnecting",
     times(1, "disconnected") + times(10, "connecting") + times(16, "disconnected"),
     timedOut("dropped back to disconnected"), 26, 5200ms + 500ms, true},
    {"NeverConnected", times(1, "disconnected") + times(61, "connecting"), timedOut("status never reached connected"),
     61, 12s + 500ms, true},
    {"NeverConnectedNorDroppedBack", times(1, "disconnected") + times(30, "unknown") + times(31, "disconnecting"),
     timedOut("status never reached connected"), 61, 12s + 500ms, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, StartTest,
                         ::testing::Combine(::testing::ValuesIn(kindsThatRunHere()),
                                            ::testing::ValuesIn(kStartScenarios)),
                         KindAndCaseName());

// A tunnel that does not read "disconnected" before a start is stopped first, then the
// start waits 200 ms; a read that fails counts as such a tunnel.
struct BeforeStartCase {
  std::string name;
  Reply firstRead;

  friend void PrintTo(const BeforeStartCase& c, std::ostream* os) { *os << c.name; }
};

class StopBeforeStartTest : public WindowsDriverTest,
                            public ::testing::WithParamInterface<std::tuple<KindCase, BeforeStartCase>> {};

TEST_P(StopBeforeStartTest, StopsATunnelNotDownAndWaitsBeforeTheStart) {
  const auto& [kind, c] = GetParam();
  vpn().script(kind.status, {c.firstRead});
  WindowsVPNProtocol driver(kind.type);

  auto result = driver.connect(kind.config);
  EXPECT_EQ(settle(result).value(), success());

  // set-up, read, stop, the stop's read (the model: down) 500 ms on, then the start 200 ms later.
  const std::vector<std::string> methods = vpn().methods();
  ASSERT_GE(methods.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(methods.begin(), methods.begin() + 5),
            (std::vector<std::string>{"setupVPN", kind.status, kind.disconnect, kind.status, kind.connect}));
  EXPECT_EQ(vpn().lastCall(kind.connect)->at - vpn().calls(kind.disconnect).front().at, 700ms);
  EXPECT_EQ(vpn().callCount(kind.disconnect), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StopBeforeStartTest,
    ::testing::Combine(::testing::ValuesIn(kindsThatRunHere()),
                       ::testing::Values(BeforeStartCase{"Connected", Reply::value("connected")},
                                         BeforeStartCase{"Connecting", Reply::value("connecting")},
                                         BeforeStartCase{"Disconnecting", Reply::value("disconnecting")},
                                         BeforeStartCase{"OtherText", Reply::value("stopped")},
                                         BeforeStartCase{"NotText", Reply::value(2)},
                                         BeforeStartCase{"ReadFails", Reply::error("ENGINE_BUSY", "busy")})),
    KindAndCaseName());

class KindTest : public WindowsDriverTest, public ::testing::WithParamInterface<KindCase> {};

// Everything in a start's conversation but the set-up fails by answering; the connect ends
// `unknown` with the runner's code and message, undone once the connect method went out.
TEST_P(KindTest, AChannelErrorBeforeTheConnectMethodAnswersUnknownWithoutUndo) {
  const KindCase& kind = GetParam();
  vpn().script("setupVPN", {Reply::error("SHUTTING_DOWN", "The VPN bridge is shutting down")});
  WindowsVPNProtocol driver(kind.type);

  const ConnectResult r = await(driver.connect(kind.config));
  EXPECT_EQ(r.reason, ConnectResultReason::unknown);
  ASSERT_TRUE(r.detail.has_value());
  EXPECT_NE(r.detail->find("SHUTTING_DOWN"), std::string::npos) << *r.detail;
  EXPECT_NE(r.detail->find("The VPN bridge is shutting down"), std::string::npos) << *r.detail;
  EXPECT_EQ(vpn().methods(), std::vector<std::string>{"setupVPN"});
  EXPECT_TRUE(logged("Windows " + kind.engine + " connect error: ")) << ::testing::PrintToString(logs.formatted());
}

// The runner refuses the start itself: the tool is missing from its vpn folder.
TEST_P(KindTest, TheRunnersRefusalOfTheStartAnswersUnknownAfterTheUndo) {
  const KindCase& kind = GetParam();
  vpn().missingTools.insert(kind.tool);
  WindowsVPNProtocol driver(kind.type);

  const ConnectResult r = await(driver.connect(kind.config));
  EXPECT_EQ(r.reason, ConnectResultReason::unknown);
  ASSERT_TRUE(r.detail.has_value());
  EXPECT_NE(r.detail->find("MISSING_BINARY"), std::string::npos) << *r.detail;
  EXPECT_NE(r.detail->find(kind.tool), std::string::npos) << *r.detail;
  const fakes::RecordedCall start = *vpn().lastCall(kind.connect);
  ASSERT_EQ(callsAfter(start.index, kind.disconnect).size(), 1u);
  EXPECT_EQ(callsAfter(start.index, kind.disconnect).front().index, start.index + 1) << "no poll before the undo";
  EXPECT_TRUE(logged("Windows " + kind.engine + " connect error: "));
  EXPECT_FALSE(logged("failed start not fully undone"));
}

// The undo waits 25 s for the stop and then answers; the stop itself goes on.
TEST_P(KindTest, AnUndoThatOutlastsItsBudgetAnswersAndLeavesTheStopRunning) {
  const KindCase& kind = GetParam();
  vpn().script(kind.connect, {Reply::error("CONNECT_FAILED", "service did not start")});
  vpn().script(kind.disconnect, {Reply::hold()});
  WindowsVPNProtocol driver(kind.type);

  auto result = driver.connect(kind.config);
  settle(result);
  const fakes::RecordedCall start = *vpn().lastCall(kind.connect);
  EXPECT_EQ(executor.now() - start.at, WindowsVPNProtocol::failedStartCleanupBudget);
  EXPECT_EQ(result.value().reason, ConnectResultReason::unknown);
  EXPECT_NE(result.value().detail.value_or("").find("CONNECT_FAILED: service did not start"), std::string::npos)
      << result.value().detail.value_or("");
  EXPECT_TRUE(logged("Windows " + kind.engine + ": undoing failed start: TimeoutException"))
      << ::testing::PrintToString(logs.formatted());

  std::optional<fakes::HeldCall> stop = vpn().nextHeld(kind.disconnect);
  ASSERT_TRUE(stop.has_value());
  ASSERT_TRUE(stop->pending()) << "the stop was not given up";
  stop->release();
  executor.advance(1s);
  EXPECT_EQ(callsAfter(stop->call().index, kind.status).size(), 1u) << "the stop reads its status on";
  EXPECT_TRUE(unhandledFailures().empty()) << ::testing::PrintToString(unhandled);
}

TEST_P(KindTest, AnUndoWhoseStopNeverConfirmsIsLoggedAndKeepsTheResult) {
  const KindCase& kind = GetParam();
  vpn().script(kind.status, {Reply::value("disconnected")});
  vpn().setDefault(kind.status, Reply::value("connected"));
  vpn().script(kind.connect, {Reply::error("CONNECT_FAILED", "service did not start")});
  WindowsVPNProtocol driver(kind.type);

  auto result = driver.connect(kind.config);
  settle(result);
  const fakes::RecordedCall start = *vpn().lastCall(kind.connect);
  EXPECT_EQ(executor.now() - start.at, 5500ms) << "eleven reads 500 ms apart";
  EXPECT_EQ(result.value().reason, ConnectResultReason::unknown);
  EXPECT_TRUE(logged("Windows " + kind.engine + ": failed start not fully undone"));
  EXPECT_FALSE(logged("undoing failed start"));
}

// "setupVPN" goes once per run: again after one that failed, never after one that answered.
TEST_P(KindTest, SetsUpTheChannelOncePerRun) {
  const KindCase& kind = GetParam();
  vpn().script("setupVPN", {Reply::error("SHUTTING_DOWN", "The VPN bridge is shutting down")});
  WindowsVPNProtocol driver(kind.type);

  EXPECT_EQ(await(driver.connect(kind.config)).reason, ConnectResultReason::unknown);
  EXPECT_EQ(await(driver.connect(kind.config)), success());
  EXPECT_EQ(await(WindowsVPNProtocol(kind.type).connect(kind.config)), success());
  EXPECT_EQ(vpn().callCount("setupVPN"), 2u);
  EXPECT_EQ(vpn().methods().front(), "setupVPN");
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, ::testing::ValuesIn(kindsThatRunHere()),
                         [](const auto& info) { return info.param.name; });

// How the connect method fails once it went out: the error's text is the detail, and the
// start is undone before the answer, with no poll in between.
struct ConnectFailure {
  std::string name;
  Reply reply;
  std::string detailHas;
  // From the connect method's arrival to its answer, when the undo's stop goes out.
  time::Duration answeredAfter;

  friend void PrintTo(const ConnectFailure& c, std::ostream* os) { *os << c.name; }
};

class ConnectMethodFailureTest : public WindowsDriverTest,
                                 public ::testing::WithParamInterface<std::tuple<KindCase, ConnectFailure>> {};

TEST_P(ConnectMethodFailureTest, AnswersUnknownWithTheErrorAfterTheUndo) {
  const auto& [kind, failure] = GetParam();
  vpn().script(kind.connect, {failure.reply});
  WindowsVPNProtocol driver(kind.type);

  const ConnectResult r = await(driver.connect(kind.config));
  EXPECT_EQ(r.reason, ConnectResultReason::unknown);
  EXPECT_NE(r.detail.value_or("").find(failure.detailHas), std::string::npos) << r.detail.value_or("");
  const fakes::RecordedCall start = *vpn().lastCall(kind.connect);
  const std::vector<fakes::RecordedCall> stops = callsAfter(start.index, kind.disconnect);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops.front().index, start.index + 1);
  EXPECT_EQ(stops.front().at - start.at, failure.answeredAfter);
  EXPECT_TRUE(logged("Windows " + kind.engine + " connect error: " + r.detail.value_or("")));
  EXPECT_TRUE(unhandledFailures().empty()) << ::testing::PrintToString(unhandled);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConnectMethodFailureTest,
    ::testing::Combine(
        ::testing::ValuesIn(kindsThatRunHere()),
        ::testing::Values(ConnectFailure{"Error", Reply::error("KORVEL_ACTIVE", "still active"),
                                         "KORVEL_ACTIVE: still active", 0ms},
                          ConnectFailure{"NotImplemented", Reply::notImplemented(), "MethodNotImplemented", 0ms},
                          ConnectFailure{"Unanswered", Reply::drop(), "UNANSWERED", 0ms},
                          ConnectFailure{"LateError", Reply::after(3s, Reply::error("CONNECT_FAILED", "timed out")),
                                         "CONNECT_FAILED: timed out", 3s})),
    KindAndCaseName());

// Two starts that overlap before the first set-up answered both set the channel up.
TEST_F(WindowsDriverTest, OverlappingStartsBeforeTheSetUpAnsweredBothSetUp) {
  vpn().script("setupVPN", {Reply::hold(), Reply::hold()});
  const KindCase& kind = kindsThatRunHere().front();
  auto first = WindowsVPNProtocol(kind.type).connect(kind.config);
  auto second = WindowsVPNProtocol(kind.type).connect(kind.config);
  executor.runUntilIdle();
  ASSERT_EQ(vpn().held("setupVPN").size(), 2u);
  for (const fakes::HeldCall& call : vpn().held("setupVPN")) call.release();
  settle(first);
  settle(second);
  EXPECT_EQ(first.value(), success());
  EXPECT_EQ(second.value(), success());
  EXPECT_EQ(vpn().callCount("setupVPN"), 2u);
  EXPECT_EQ(await(WindowsVPNProtocol(kind.type).connect(kind.config)), success());
  EXPECT_EQ(vpn().callCount("setupVPN"), 2u);
}

}  // namespace
}  // namespace korvel::app::windows_driver_testing
