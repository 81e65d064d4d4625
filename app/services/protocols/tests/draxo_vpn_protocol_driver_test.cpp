// The Draxo driver object against the fake runner: its status and the adapter and route
// checks are the engine's, its stop names only an operation it started, and its connect
// answers what this build can do.

#include "app/services/protocols/draxo_vpn_protocol.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using korvel::testing::fakes::Reply;

// Checks what a driver object makes of the runner's answers, with a fake runner behind the
// channel. The status, adapter and route tests script one reply per call and compare the mapped
// value; failures there turn into "unknown" or an empty optional instead of an error. One test
// starts a real operation through the fake, for which this signed-in account supplies the request
// scope, and follows the checks until the disconnect. The last two cover the refusals: a stop
// without an operation of its own and a connect without an engine.
class SignedIn final : public AccountSessionState {
 public:
  int accountRevision() const override { return 1; }
  int authenticationGeneration() const override { return 1; }
  std::optional<std::string> accessToken() const override { return "token"; }
  std::string accessTokenOwner(const std::optional<std::string>& token) const override {
    return token ? "user-1" : "";
  }
};

class DraxoDriverTest : public testing::AppLoopTest {
 protected:
  DraxoDriverTest() { DraxoVPNProtocol::configure({&runner.appMessenger(), &clock}); }
  ~DraxoDriverTest() override { DraxoVPNProtocol::configure({}); }

  // Declared before the driver, so the runner outlives it: members are destroyed in reverse order.
  korvel::testing::fakes::FakeRunner runner{executor};
  DraxoVPNProtocol driver;
};

TEST_F(DraxoDriverTest, StatusMapsTheEnginesAnswer) {
  // Four words are recognized. Another string such as "stopping", a value that is no string, an
  // error, a missing method and a dropped reply all come out as unknown, so a caller needs no
  // error handling for the status.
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

TEST_F(DraxoDriverTest, AdapterAndRouteChecksSwallowFailures) {
  using Map = toolkit::channels::EncodableMap;
  // A tunnel with an address but no DNS is told apart from one whose state cannot be read. The
  // flags must be real booleans: an ipv4 of 1 makes the whole answer unknown, although DNS is
  // reported as present.
  const std::vector<std::pair<Reply, TunnelAdapterState>> adapter = {
      {Reply::value(Map{{"known", true}, {"ipv4", true}, {"dns", false}}), TunnelAdapterState::noDns},
      {Reply::value(Map{{"known", true}, {"ipv4", 1}, {"dns", true}}), TunnelAdapterState::unknown},
      {Reply::error("SHUTTING_DOWN"), TunnelAdapterState::unknown},
      {Reply::notImplemented(), TunnelAdapterState::unknown},
      {Reply::drop(), TunnelAdapterState::unknown},
  };
  for (const auto& [reply, state] : adapter) {
    runner.draxo.script("adapterState", {reply});
    EXPECT_EQ(await(DraxoVPNProtocol::tunnelAdapterState()), state) << toString(state);
  }
  // The result has three values. "captured" counts only when "known" is true, so the third row
  // gives no answer instead of false; a caller must not take an empty result for routes that are
  // not captured.
  const std::vector<std::pair<Reply, std::optional<bool>>> routes = {
      {Reply::value(Map{{"known", true}, {"captured", true}}), true},
      {Reply::value(Map{{"known", true}, {"captured", false}}), false},
      {Reply::value(Map{{"known", false}, {"captured", false}}), std::nullopt},
      {Reply::value("captured"), std::nullopt},
      {Reply::error("SHUTTING_DOWN"), std::nullopt},
  };
  // The loop runs by index so that a failure can name its row, as several rows share the same
  // expected value.
  for (std::size_t i = 0; i < routes.size(); ++i) {
    runner.draxo.script("routeCheck", {routes[i].first});
    EXPECT_EQ(await(DraxoVPNProtocol::routesCaptured()), routes[i].second) << i;
  }
}

TEST_F(DraxoDriverTest, TheChecksReadTheRunningTunnel) {
  EXPECT_EQ(await(DraxoVPNProtocol::tunnelAdapterState()), TunnelAdapterState::unknown);
  EXPECT_EQ(await(DraxoVPNProtocol::routesCaptured()), std::nullopt) << "no tunnel: the runner does not know";

  SignedIn account;
  auto starter = std::make_shared<DraxoVPNProtocol>();
  starter->serviceId = "svc-1";
  DraxoVPNProtocol::NativeStart start{.scope = captureAccountRequestScope(account)};
  start.envelope = "{}";
  // The start carries the epoch current at this moment, so it belongs to the present generation of
  // operations.
  start.generation = DraxoVPNProtocol::operationEpoch();
  start.identity = DraxoIdentity::fromSeed("key-1", crypto::Bytes(32, 1));
  ASSERT_EQ(await(starter->_startNative(std::move(start))), std::nullopt);
  EXPECT_EQ(await(DraxoVPNProtocol::tunnelAdapterState()), TunnelAdapterState::ready);
  EXPECT_EQ(await(DraxoVPNProtocol::routesCaptured()), true);
  // The fake's tunnel keeps running; just what the checks report about it changes. So false here
  // means a tunnel without its routes, which differs from the empty answer before the start and
  // after the disconnect.
  runner.draxo.routeCaptured = false;
  runner.draxo.adapterReady = false;
  EXPECT_EQ(await(DraxoVPNProtocol::tunnelAdapterState()), TunnelAdapterState::noAddress);
  EXPECT_EQ(await(DraxoVPNProtocol::routesCaptured()), false);
  EXPECT_TRUE(await(starter->disconnect()));
  EXPECT_EQ(await(DraxoVPNProtocol::routesCaptured()), std::nullopt);
}

TEST_F(DraxoDriverTest, ADriverThatStartedNothingStopsNothing) {
  auto stop = settle(driver.disconnect());
  ASSERT_TRUE(stop.hasError());
  // Rethrown to reach the code and message of the channel error. An exception of another type
  // passes this handler and fails the test.
  try {
    std::rethrow_exception(stop.error());
  } catch (const toolkit::channels::ChannelError& e) {
    EXPECT_EQ(e.code(), "OPERATION_UNKNOWN");
    EXPECT_EQ(e.errorMessage(), "No original Windows operation belongs to this handler");
  }
  // Runs any queued work first, so that a stop sent late would still be counted.
  executor.runUntilIdle();
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u);
  EXPECT_FALSE(driver.startedNativeOperation());
}

TEST_F(DraxoDriverTest, ConnectToARunnerWithoutTheEngineIssuesNoStart) {
  bool issued = false;
  driver.onNativeIssued = [&] { issued = true; };
  // A runner that does not implement "capabilities" is taken to have no engine. The connect ends
  // there with platformRejected, and the finding is kept for nativeMissing().
  runner.draxo.script("capabilities", {Reply::notImplemented()});
  EXPECT_EQ(await(driver.connect("{}")),
            (ConnectResult{ConnectResultReason::platformRejected, DraxoVPNProtocol::kRuntimeUnavailable}));
  EXPECT_TRUE(DraxoVPNProtocol::nativeMissing());
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  // The callback must stay silent as well, since no start was handed to the runner.
  EXPECT_FALSE(issued);
}

}  // namespace
}  // namespace korvel::app
