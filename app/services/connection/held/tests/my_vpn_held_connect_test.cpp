// The assistant's held connect on virtual time, through the real drivers against the fake
// runner: when it leaves the running tunnel alone, how it replaces a live tunnel inside the
// firewall hold, and what a cancel of its apply attempt during the stop leaves.

#include <gtest/gtest.h>

#include <string>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using korvel::testing::fakes::Reply;
using T = VPNProtocolType;

// A service offering WireGuard and OpenVPN, each with its configuration.
std::string twoKindsJson(const std::string& id, bool withWireGuard = true) {
  std::string protocols;
  if (withWireGuard) {
    protocols = R"({"id":"wireguard","artefacts":{"peer1_conf":")" + testing::base64Of(testing::kWireGuardProfile) +
                R"("}},)";
  }
  protocols += R"({"id":"openvpn","artefacts":{"client_ovpn":")" + testing::base64Of(samples::openVpn()) + R"("}})";
  return R"({"id":")" + id + R"(","ipv4":"203.0.113.10","protocols":[)" + protocols + "]}";
}

class HeldConnectTest : public testing::ControllerTest {
 protected:
  HeldConnectTest() {
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    ServiceConfigurationCache::instance().configure({.memoryOnly = true});
    signIn("owner-1");
    // The backend has nothing for these services beyond what they carry.
    fake->setHandler([](const http::FakeRequest& request) {
      if (request.url.ends_with("/health")) return http::FakeReply::json(200, {{"status", "success"}});
      return http::FakeReply::json(503, json::Json::object());
    });
  }
  ~HeldConnectTest() override {
    executor.runUntilIdle();
    (void)await(ServiceConfigurationCache::instance().clear());
    ServiceConfigurationCache::instance().configure({});
    ApiEndpoint::setContext({});
  }

  // s1's WireGuard tunnel up, as an earlier connect left it.
  void wireGuardRuns() {
    ASSERT_TRUE(await(MyVPN::connectService(service(twoKindsJson("s1")), T::wireguard, std::nullopt, true)));
    ASSERT_EQ(MyVPN::state()._selectedProtocol, T::wireguard);
    runner.vpn.clearCalls();
    runner.hold.clearCalls();
  }

  std::size_t connects() const {
    return runner.vpn.callCount("wireguardConnect") + runner.vpn.callCount("openvpnConnect") +
           runner.draxo.callCount("connect");
  }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(HeldConnectTest, TheSameServiceAndKindAlreadyUpIsLeftAsItRuns) {
  wireGuardRuns();
  auto apply = MyVPN::beginOwnedConfigurationApply();
  const int intent = MyVPN::state().intentRevision;
  EXPECT_TRUE(await(MyVPN::connectServiceHeld(service(twoKindsJson("s1")), apply)));
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_EQ(connects(), 0u);
  EXPECT_EQ(MyVPN::state().intentRevision, intent);
  EXPECT_TRUE(traced("connectServiceHeld: s1 is already connected"));
}

// The same service, whose WireGuard entry is gone: its tunnel is stopped inside the hold and
// started again over OpenVPN, and the runner sees arm, stop, connect and the release, in
// that order, with the hold armed while the new engine starts.
TEST_F(HeldConnectTest, AnotherKindReplacesTheTunnelInsideTheHold) {
  wireGuardRuns();
  runner.vpn.script("openvpnConnect", {Reply::hold()});
  auto apply = MyVPN::beginOwnedConfigurationApply();
  auto held = MyVPN::connectServiceHeld(service(twoKindsJson("s1", false)), apply);
  executor.advanceUntil([&] { return !runner.vpn.held("openvpnConnect").empty(); }, 30s);
  ASSERT_EQ(runner.vpn.held("openvpnConnect").size(), 1u);
  EXPECT_TRUE(runner.hold.armed()) << "the new engine starts behind the hold";
  ASSERT_EQ(runner.hold.callCount("arm"), 1u);
  ASSERT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_LE(runner.hold.calls("arm")[0].at, runner.vpn.calls("wireguardDisconnect")[0].at);
  EXPECT_LE(runner.vpn.calls("wireguardDisconnect")[0].at, runner.vpn.calls("openvpnConnect")[0].at);
  EXPECT_EQ(runner.hold.callCount("release"), 0u);
  runner.vpn.nextHeld("openvpnConnect")->release();

  EXPECT_TRUE(settle(held).value());
  EXPECT_EQ(MyVPN::state()._selectedProtocol, T::openvpn);
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");
  EXPECT_TRUE(apply->isCurrent()) << "both the stop's and the connect's revisions are the attempt's own";
  executor.advanceUntil([&] { return !runner.hold.armed(); }, 30s);
  ASSERT_EQ(runner.hold.callCount("release"), 1u);
  EXPECT_LE(runner.vpn.calls("openvpnConnect")[0].at, runner.hold.calls("release")[0].at);
  EXPECT_TRUE(traced("connectServiceHeld: s1/openvpn routes: unknown"));
}

TEST_F(HeldConnectTest, AConnectingTunnelIsStoppedFirstAndADownOneConnectsWithoutAHold) {
  // An OpenVPN tunnel of another service still coming up.
  MyVPN::state().activeProtocol = VPNProtocolFactory::createByType(T::openvpn);
  MyVPN::state()._selectedProtocol = T::openvpn;
  MyVPN::state().activeServiceId = "s0";
  runner.bridge.activeProtocol = "openvpn";
  runner.bridge.engineState = 1;
  auto apply = MyVPN::beginOwnedConfigurationApply();
  EXPECT_TRUE(await(MyVPN::connectServiceHeld(wireGuardService("s1"), apply)));
  EXPECT_EQ(runner.hold.callCount("arm"), 1u);
  EXPECT_EQ(runner.vpn.callCount("openvpnDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "s1");

  // Down: a plain connect, no hold.
  ASSERT_TRUE(await(MyVPN::disconnect({.source = DisconnectSource::user})));
  executor.advanceUntil([&] { return !runner.hold.armed(); }, 200s);
  runner.hold.clearCalls();
  auto next = MyVPN::beginOwnedConfigurationApply();
  EXPECT_TRUE(await(MyVPN::connectServiceHeld(service(twoKindsJson("s2")), next)));
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "s2");
}

TEST_F(HeldConnectTest, ACancelDuringTheStopEndsItFalseAndFinishesTheHoldAsNotCurrent) {
  wireGuardRuns();
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  auto apply = MyVPN::beginOwnedConfigurationApply();
  const ConnectResult before = *MyVPN::state().lastConnectResult;
  auto held = MyVPN::connectServiceHeld(service(twoKindsJson("s1", false)), apply);
  executor.advanceUntil([&] { return !runner.vpn.held("wireguardDisconnect").empty(); }, 30s);
  ASSERT_EQ(runner.vpn.held("wireguardDisconnect").size(), 1u);
  ASSERT_TRUE(ReconnectHold::ownerToken);
  apply->cancel();
  runner.vpn.nextHeld("wireguardDisconnect")->release();

  EXPECT_FALSE(settle(held).value());
  EXPECT_EQ(connects(), 0u);
  EXPECT_EQ(MyVPN::state().lastConnectResult, before) << "a superseded switch records nothing";
  // Finished as not current: orphaned and watched, released once the tunnel stays down.
  EXPECT_TRUE(ReconnectHold::orphaned);
  executor.advanceUntil([&] { return !runner.hold.armed(); }, 30s);
  EXPECT_EQ(runner.hold.callCount("release"), 1u);
}

// A company service that must use Draxo goes over Draxo whatever kind is selected (the
// connect's pending kind says which); here the company policy cannot be read, so the Draxo
// connect stops at the policy.
TEST_F(HeldConnectTest, ACompanyServiceConnectsOverDraxo) {
  const ActiveServicePtr company = service(
      R"({"id":"svc-7","access":"corporate","corporate_organization_id":"org-1","split_tunneling":true,"protocols":[{"id":"wireguard","artefacts":{"peer1_conf":")" +
      testing::base64Of(testing::kWireGuardProfile) + R"("}},{"id":"korvel-draxo","artefact_kinds":["config_json"]}]})");
  MyVPN::state()._selectedProtocol = T::wireguard;
  std::vector<std::optional<VPNProtocolType>> pendingKinds;
  auto listening = MyVPN::connectActivity().addScopedListener([&] {
    if (auto pending = MyVPN::pendingConnect()) pendingKinds.push_back(pending->protocol);
  });
  auto apply = MyVPN::beginOwnedConfigurationApply();
  EXPECT_FALSE(await(MyVPN::connectServiceHeld(company, apply)));
  EXPECT_EQ(pendingKinds, (std::vector<std::optional<VPNProtocolType>>{T::korvelDraxo}));
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  ASSERT_TRUE(MyVPN::state().lastConnectResult);
  EXPECT_TRUE(MyVPN::state().lastConnectResult->detail->starts_with("Company access or routing policy is unavailable"))
      << toString(*MyVPN::state().lastConnectResult);
}

TEST_F(HeldConnectTest, AnAttemptThatIsNotCurrentConnectsNothing) {
  auto apply = MyVPN::beginOwnedConfigurationApply([]() -> std::optional<bool> { return false; });
  EXPECT_FALSE(await(MyVPN::connectServiceHeld(service(twoKindsJson("s1")), apply)));
  EXPECT_EQ(connects(), 0u);
  EXPECT_FALSE(MyVPN::state().lastConnectResult);
}

}  // namespace
}  // namespace korvel::app
