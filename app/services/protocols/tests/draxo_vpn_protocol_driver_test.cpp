// The Draxo driver object against the fake runner: its status is the engine's, its stop
// names only an operation it started, and its connect answers what this build can do.

#include "app/services/protocols/draxo_vpn_protocol.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using korvel::testing::fakes::Reply;

class DraxoDriverTest : public testing::AppLoopTest {
 protected:
  DraxoDriverTest() { DraxoVPNProtocol::configure({&runner.appMessenger(), &clock}); }
  ~DraxoDriverTest() override { DraxoVPNProtocol::configure({}); }

  korvel::testing::fakes::FakeRunner runner{executor};
  DraxoVPNProtocol driver;
};

TEST_F(DraxoDriverTest, StatusMapsTheEnginesAnswer) {
  const std::vector<std::pair<Reply, ConnectionStatus>> cases = {
      {Reply::value("connected"), ConnectionStatus::connected},
      {Reply::value("connecting"), ConnectionStatus::connecting},
      {Reply::value("disconnecting"), ConnectionStatus::disconnecting},
      {Reply::value("disconnected"), ConnectionStatus::disconnected},
      {Reply::value("stopping"), ConnectionStatus::unknown},
      {Reply::value(2), ConnectionStatus::unknown},
      {Reply::error("CORE_BUSY"), ConnectionStatus::unknown},
      {Reply::notImplemented(), ConnectionStatus::unknown},
      {Reply::drop(), ConnectionStatus::unknown},
  };
  for (const auto& [reply, status] : cases) {
    runner.draxo.script("status", {reply});
    EXPECT_EQ(await(driver.status()), status) << toString(status);
  }
  EXPECT_EQ(driver.type(), VPNProtocolType::korvelDraxo);
}

TEST_F(DraxoDriverTest, ADriverThatStartedNothingStopsNothing) {
  auto stop = settle(driver.disconnect());
  ASSERT_TRUE(stop.hasError());
  try {
    std::rethrow_exception(stop.error());
  } catch (const toolkit::channels::ChannelError& e) {
    EXPECT_EQ(e.code(), "OPERATION_UNKNOWN");
    EXPECT_EQ(e.errorMessage(), "No original Windows operation belongs to this handler");
  }
  executor.runUntilIdle();
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
  EXPECT_FALSE(driver.startedNativeOperation());
}

TEST_F(DraxoDriverTest, ConnectAsksForTheEngineAndIssuesNoStart) {
  bool issued = false;
  driver.onNativeIssued = [&] { issued = true; };
  EXPECT_EQ(await(driver.connect("{}")),
            (ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kStartUnavailable}));
  runner.draxo.script("capabilities", {Reply::notImplemented()});
  EXPECT_EQ(await(driver.connect("{}")),
            (ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kNativeUnavailable}));
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  EXPECT_FALSE(issued);
}

}  // namespace
}  // namespace korvel::app
