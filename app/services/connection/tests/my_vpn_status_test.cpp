// The status probe against the fake runner: the order it asks the engines in, what it
// adopts, and what it refuses to answer for.

#include "app/services/connection/my_vpn.h"

#include <gtest/gtest.h>

#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/vpn_desired_state.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::FakeServiceState;

class StatusProbeTest : public testing::ControllerTest {
 protected:
  // A tunnel an earlier run left: the runner records it, the app holds no driver of it.
  void leaveTunnel(const std::string& engine) {
    runner.bridge.engineState = 2;
    runner.bridge.activeProtocol = engine;
    if (engine == "wireguard") runner.vpn.setWireguardService(FakeServiceState::running);
  }
  // The status methods asked on the VPN channel, in order.
  std::vector<std::string> asked() const { return runner.vpn.methods(); }
};

struct AdoptionCase {
  std::string name;
  std::string tunnel;                      // engine name the runner records
  VPNProtocolType selected;
  bool chosenByUser;
  std::optional<VPNProtocolType> desired;  // the session's wish
  std::optional<VPNProtocolType> adopted;  // none: no driver adopted
  VPNProtocolType selectedAfter;
};

TEST_F(StatusProbeTest, ALiveTunnelIsAdoptedOnlyAsTheKindThatNamesIt) {
  const std::vector<AdoptionCase> cases = {
      // The shared status (asked for openvpn first) reads the WireGuard tunnel too; the
      // WireGuard status names it.
      {"wireguard_behind_selected_openvpn", "wireguard", VPNProtocolType::openvpn, false, std::nullopt,
       VPNProtocolType::wireguard, VPNProtocolType::wireguard},
      {"chosen_by_user_keeps_selection", "wireguard", VPNProtocolType::openvpn, true, std::nullopt,
       VPNProtocolType::wireguard, VPNProtocolType::openvpn},
      // Only the shared status sees the tunnel: the selected kind reads it, so it is that kind.
      {"shared_status_selected_vless", "vless", VPNProtocolType::vless, false, std::nullopt, VPNProtocolType::vless,
       VPNProtocolType::vless},
      // ... or the desired kind reads it.
      {"shared_status_desired_xray", "xray", VPNProtocolType::wireguard, false, VPNProtocolType::xray,
       VPNProtocolType::xray, VPNProtocolType::xray},
      // Nothing known reads it: no driver is adopted (not openvpn, the first in the list).
      {"shared_status_unknown_kind", "vless", VPNProtocolType::wireguard, false, std::nullopt, std::nullopt,
       VPNProtocolType::wireguard},
      {"draxo_tunnel", "korvel-draxo", VPNProtocolType::wireguard, false, std::nullopt, VPNProtocolType::korvelDraxo,
       VPNProtocolType::korvelDraxo},
  };
  for (const AdoptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    runner.bridge.reset();
    runner.vpn.setWireguardService(FakeServiceState::absent);
    runner.draxo.coreState = 0;
    if (c.tunnel == "korvel-draxo") {
      stageDraxoOperation("0123456789abcdef0123456789abcdef");
    } else {
      leaveTunnel(c.tunnel);
    }
    MyVPN::state()._selectedProtocol = c.selected;
    MyVPN::state().protocolChosenByUser = c.chosenByUser;
    if (c.desired) {
      VpnDesiredState::_wishServiceId = "svc-1";
      VpnDesiredState::_wishProtocol = c.desired;
    }
    EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
    if (c.adopted) {
      ASSERT_TRUE(MyVPN::state().activeProtocol);
      EXPECT_EQ(MyVPN::state().activeProtocol->type(), *c.adopted);
    } else {
      EXPECT_FALSE(MyVPN::state().activeProtocol);
    }
    EXPECT_EQ(MyVPN::state()._selectedProtocol, c.selectedAfter);
  }
}

TEST_F(StatusProbeTest, TheActiveDriverAndTheSelectedKindAreAskedFirst) {
  leaveTunnel("wireguard");
  MyVPN::state()._selectedProtocol = VPNProtocolType::openvpn;
  runner.vpn.setDefault("status", Reply::value("disconnected"));
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
  EXPECT_EQ(asked(), (std::vector<std::string>{"status", "korvelStatus", "wireguardStatus"}));
  runner.vpn.clearCalls();
  // Once adopted, the running tunnel is found with one call.
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
  EXPECT_EQ(asked(), (std::vector<std::string>{"wireguardStatus"}));
}

TEST_F(StatusProbeTest, SilentDriversCountAsUnknownAfterTheBudget) {
  for (const char* method : {"status", "wireguardStatus", "korvelStatus", "hysteriaStatus"}) {
    runner.vpn.setDefault(method, Reply::after(7s, Reply::behave()));
  }
  runner.draxo.setDefault("status", Reply::after(7s, Reply::behave()));
  const time::MonoTime started = clock.now();
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::disconnected);
  // Twelve kinds run here (IKEv2 does not), one bounded answer each.
  EXPECT_EQ(clock.now() - started, 12 * 6s);
  EXPECT_TRUE(traced("status: wireguard silent for 6s"));
  int silent = 0;
  for (const std::string& line : traces()) silent += line.find(" silent for 6s") != std::string::npos;
  EXPECT_EQ(silent, 12);
  EXPECT_EQ(await(MyVPN::status({.preserveUnknown = true})), ConnectionStatus::unknown);
}

TEST_F(StatusProbeTest, UnknownAnswers) {
  // The active Draxo driver cannot tell: unknown even without preserveUnknown.
  MyVPN::state().activeProtocol = std::make_shared<DraxoVPNProtocol>();
  runner.draxo.setDefault("status", Reply::error("CORE_BUSY"));
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::unknown);

  // Any other driver's unknown is kept only when asked to.
  drivers.controller.renew();
  runner.draxo.clearScripts();
  runner.vpn.setDefault("hysteriaStatus", Reply::value("stopping"));
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::disconnected);
  EXPECT_EQ(await(MyVPN::status({.preserveUnknown = true})), ConnectionStatus::unknown);
}

TEST_F(StatusProbeTest, AProbeOfAnotherAccountOrIntentOrCallerIsUnknownAndAdoptsNothing) {
  struct Case {
    std::string name;
    std::function<void()> meanwhile;
    std::function<std::optional<bool>()> isCurrent;
  };
  bool callerCurrent = true;
  const std::vector<Case> cases = {
      {"sign_out", [this] { signOut(); }, nullptr},
      {"sign_in", [this] { signIn("other"); }, nullptr},
      {"newer_intent", [] { ++MyVPN::state().intentRevision; }, nullptr},
      {"caller_gone", [&] { callerCurrent = false; }, [&]() -> std::optional<bool> { return callerCurrent; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    callerCurrent = true;
    leaveTunnel("wireguard");
    runner.vpn.script("korvelStatus", {Reply::hold()});
    auto pending = MyVPN::status({.isCurrent = c.isCurrent});
    executor.runUntilIdle();
    c.meanwhile();
    ASSERT_TRUE(runner.vpn.nextHeld("korvelStatus"));
    runner.vpn.nextHeld("korvelStatus")->release();
    EXPECT_EQ(await(pending), ConnectionStatus::unknown);
    EXPECT_FALSE(MyVPN::state().activeProtocol);
  }
}

TEST_F(StatusProbeTest, TheFirstConnectedOfAFreshConnectGoesIntoTheHistoryOnce) {
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard)));
  EXPECT_EQ(MyVPN::state()._freshConnectServiceId, "s1");
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
  executor.runUntilIdle();
  const std::optional<std::int64_t> first = VpnConnectionHistory::instance().connectedAtMs("s1");
  ASSERT_TRUE(first);
  EXPECT_FALSE(MyVPN::state()._freshConnectServiceId);
  clock.advance(5s);
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
  executor.runUntilIdle();
  EXPECT_EQ(VpnConnectionHistory::instance().connectedAtMs("s1"), first);
}

TEST_F(StatusProbeTest, TheLiveProbeNamesEveryEngineThatIsNotDown) {
  const auto always = [] { return true; };
  EXPECT_EQ(await(MyVPN::liveProbe(always)), "none");
  leaveTunnel("wireguard");
  runner.vpn.setDefault("status", Reply::value("disconnected"));
  runner.draxo.setDefault("status", Reply::after(7s, Reply::behave()));
  EXPECT_EQ(await(MyVPN::liveProbe(always)), "wireguard=connected,korvelDraxo=unknown");
  EXPECT_FALSE(MyVPN::state().activeProtocol) << "the live probe adopts nothing";
  EXPECT_EQ(await(MyVPN::liveProbe([] { return false; })), "superseded");
}

}  // namespace
}  // namespace korvel::app
