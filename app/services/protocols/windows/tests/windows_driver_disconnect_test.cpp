// Stops and status reads of every kind that runs here against the fake runner's
// "com.korvelvpn.vpn", on virtual time.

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

// One stop: how the stop method answers and what the status reads after it answer (the
// fake's model, with no tunnel up, answers "disconnected" once they are used up).
struct StopScenario {
  std::string name;
  Reply stop;
  std::vector<Reply> reads;
  bool down;
  // Status reads after the stop method.
  std::size_t readCount;
  // From the stop method's arrival to the answer.
  time::Duration answeredAfter;
  // The failure is logged as the stop's.
  bool stopError;

  friend void PrintTo(const StopScenario& c, std::ostream* os) { *os << c.name; }
};

class StopTest : public WindowsDriverTest, public ::testing::WithParamInterface<std::tuple<KindCase, StopScenario>> {};

TEST_P(StopTest, ConfirmsTheTunnelDownWithinElevenReads) {
  const auto& [kind, s] = GetParam();
  vpn().script(kind.disconnect, {s.stop});
  vpn().script(kind.status, s.reads);
  WindowsVPNProtocol driver(kind.type);

  auto down = driver.disconnect();
  settle(down);
  EXPECT_EQ(down.value(), s.down);

  ASSERT_EQ(vpn().callCount(kind.disconnect), 1u);
  const fakes::RecordedCall stop = *vpn().lastCall(kind.disconnect);
  EXPECT_EQ(stop.index, 0u) << "no set-up and no read before a stop";
  const std::vector<fakes::RecordedCall> reads = vpn().calls(kind.status);
  ASSERT_EQ(reads.size(), s.readCount);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].at - stop.at, static_cast<int>(i + 1) * 500ms) << "read " << i;
  }
  EXPECT_EQ(vpn().calls().size(), 1 + s.readCount) << ::testing::PrintToString(vpn().methods());
  EXPECT_EQ(executor.now() - stop.at, s.answeredAfter);
  EXPECT_EQ(logged("Windows " + kind.engine + " disconnect error: "), s.stopError)
      << ::testing::PrintToString(logs.formatted());
  EXPECT_TRUE(unhandledFailures().empty()) << ::testing::PrintToString(unhandled);
}

const StopScenario kStopScenarios[] = {
    {"ConfirmedAtTheFirstRead", Reply::behave(), {Reply::value("disconnected")}, true, 1, 500ms, false},
    {"ConfirmedAtTheTenthRead", Reply::behave(), textReplies(times(9, "connected") + times(1, "disconnected")), true,
     10, 5s, false},
    {"ConfirmedAtTheReadAfterTheTenth", Reply::value(false),
     textReplies(times(10, "disconnecting") + times(1, "disconnected")), true, 11, 5500ms, false},
    // A twelfth read would find the model's "disconnected".
    {"NeverConfirmed", Reply::behave(), textReplies(times(11, "connected")), false, 11, 5500ms, false},
    {"FailedReadsCountAsNotDown", Reply::behave(),
     std::vector<Reply>{Reply::error("ENGINE_BUSY", "busy"), Reply::value(3), Reply::notImplemented()} +
         textReplies({"disconnected"}),
     true, 4, 2s, false},
    {"StopRefused", Reply::error("KORVEL_ACTIVE", "still active"), {}, false, 0, 0ms, true},
    {"StopNotImplemented", Reply::notImplemented(), {}, false, 0, 0ms, true},
    {"StopUnanswered", Reply::drop(), {}, false, 0, 0ms, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, StopTest,
                         ::testing::Combine(::testing::ValuesIn(kindsThatRunHere()),
                                            ::testing::ValuesIn(kStopScenarios)),
                         KindAndCaseName());

// One status question: the kind's status method, one call, the text mapped exactly.
struct StatusCase {
  std::string name;
  Reply reply;
  ConnectionStatus expected;
  bool logsError;

  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class StatusTest : public WindowsDriverTest, public ::testing::WithParamInterface<std::tuple<KindCase, StatusCase>> {};

TEST_P(StatusTest, AsksTheKindsStatusMethodOnce) {
  const auto& [kind, c] = GetParam();
  vpn().script(kind.status, {c.reply});
  WindowsVPNProtocol driver(kind.type);

  EXPECT_EQ(await(driver.status()), c.expected);
  EXPECT_EQ(vpn().methods(), std::vector<std::string>{kind.status});
  EXPECT_EQ(logged("Windows " + kind.engine + " status error: "), c.logsError)
      << ::testing::PrintToString(logs.formatted());
  EXPECT_TRUE(unhandledFailures().empty()) << ::testing::PrintToString(unhandled);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StatusTest,
    ::testing::Combine(
        ::testing::ValuesIn(kindsThatRunHere()),
        ::testing::Values(
            StatusCase{"Connected", Reply::value("connected"), ConnectionStatus::connected, false},
            StatusCase{"Connecting", Reply::value("connecting"), ConnectionStatus::connecting, false},
            StatusCase{"Disconnecting", Reply::value("disconnecting"), ConnectionStatus::disconnecting, false},
            StatusCase{"Disconnected", Reply::value("disconnected"), ConnectionStatus::disconnected, false},
            StatusCase{"Capitalised", Reply::value("Connected"), ConnectionStatus::unknown, false},
            StatusCase{"Padded", Reply::value(" connected"), ConnectionStatus::unknown, false},
            StatusCase{"Empty", Reply::value(""), ConnectionStatus::unknown, false},
            StatusCase{"Unknown", Reply::value("unknown"), ConnectionStatus::unknown, false},
            StatusCase{"NotText", Reply::value(2), ConnectionStatus::unknown, true},
            StatusCase{"Null", Reply::value(nullptr), ConnectionStatus::unknown, true},
            StatusCase{"Error", Reply::error("SHUTTING_DOWN", "shutting down"), ConnectionStatus::unknown, true},
            StatusCase{"NotImplemented", Reply::notImplemented(), ConnectionStatus::unknown, true},
            StatusCase{"Unanswered", Reply::drop(), ConnectionStatus::unknown, true})),
    KindAndCaseName());

}  // namespace
}  // namespace korvel::app::windows_driver_testing
