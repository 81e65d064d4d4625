// The app's driver of the obfuscated WireGuard kind brings its tunnel up and down through
// the runner's bridge and the simulated amneziawg.exe: connect, status and disconnect, the
// tool's scripted failures with the bridge's roll-back and the driver's undo, and the
// runner's shutdown while the tunnel runs. Afterwards the host holds nothing the connect made.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/tools/sim_wireguard_tool.h"
#include "testing/bridge_e2e/tests/driver_bridge_world.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
namespace pw = platform::win;
namespace sim = platform::win::sim;
using app::ConnectionStatus;
using app::ConnectResult;
using app::ConnectResultReason;
using app::VPNProtocolType;
using app::WindowsVPNProtocol;

// The tests connect through the app's driver on a simulated host, then compare what the driver
// reports with the state of the services, routes, filters, files and bridge. Failures are scripted
// into the tools before the connect, and one shared check proves that the host is back to its
// starting state. The drive helper must carry each driver call, since it pumps the loop and moves
// the virtual clock that the bridge's waits depend on. The shutdown test runs its own such loop,
// because that call blocks instead of returning a future.
constexpr char16_t kService[] = u"AmneziaWGTunnel$KorvelVPN-AWG";
// The fields from Jc to H4 are what AmneziaWG adds to a plain WireGuard configuration.
constexpr char kConfig[] =
    "[Interface]\nPrivateKey = a\nAddress = 10.9.0.2/32\nDNS = 10.9.0.1\nJc = 4\nJmin = 40\nJmax = 70\n"
    "S1 = 15\nS2 = 30\nH1 = 1\nH2 = 2\nH3 = 3\nH4 = 4\n[Peer]\nPublicKey = b\nAllowedIPs = 0.0.0.0/0\n"
    "Endpoint = 198.51.100.8:51820\n";
constexpr char kConfigPath[] = "C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf";

class KorvelAwgThroughTheBridgeTest : public DriverBridgeWorld {
 protected:
  // The base world creates the vpn folder without any engine's program, so the fixture adds the
  // one that this driver needs.
  KorvelAwgThroughTheBridgeTest() { fs.putFile("C:\\Program Files\\KorvelVPN\\vpn\\amneziawg.exe", {'M', 'Z'}); }

  // No route, filter, service, adapter or file of the tunnel is left.
  void expectNothingLeft() {
    EXPECT_TRUE(scm.services().empty());
    // The default route through the home gateway belongs to the host and must survive, so an empty
    // table would be a failure too.
    EXPECT_EQ(ipv4Routes(), (std::vector<std::string>{"0.0.0.0/0 via 192.168.1.1"}));
    EXPECT_EQ(ipv6Routes(), 0u);
    EXPECT_TRUE(wfp.filters().empty());
    // Counted apart from the filters, because a session could stay open after its filters are
    // gone.
    EXPECT_EQ(wfp.openSessions(), 0u);
    EXPECT_FALSE(fs.exists(kConfigPath));
    // The base world creates only C:\\ProgramData, so this folder can exist only if a connect made
    // it and the clean-up must remove it with the file.
    EXPECT_FALSE(fs.folderExists("C:\\ProgramData\\KorvelVPN"));
    EXPECT_EQ(awg.adapter(), 0u);
    EXPECT_EQ(bridge->engineState, 0);
    EXPECT_EQ(bridge->activeProtocol, "");
  }

  // Built after the base world's constructor has installed the tools, and set to play
  // amneziawg.exe instead of the tool's default.
  sim::SimWireGuardTool awg{host, sim::SimTunnelTool::amneziawg};
};

TEST_F(KorvelAwgThroughTheBridgeTest, TheDriverConnectsPollsAndDisconnectsAndNothingIsLeft) {
  WindowsVPNProtocol driver(VPNProtocolType::korvel);
  EXPECT_EQ(drive(driver.connect(kConfig)), (ConnectResult{ConnectResultReason::success, std::nullopt}));

  // Up: the service runs, DNS is held to the tunnel and IPv6 cannot leak beside it.
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::connected);
  // Stops the test when the service is missing, because the next line dereferences the result.
  ASSERT_TRUE(scm.find(kService));
  EXPECT_EQ(scm.find(kService)->state, pw::ServiceState::running);
  EXPECT_NE(awg.adapter(), 0u);
  EXPECT_FALSE(wfp.filters().empty());
  // The host starts with no IPv6 route beyond the system's own, so this one came with the tunnel.
  EXPECT_EQ(ipv6Routes(), 1u);
  EXPECT_TRUE(fs.exists(kConfigPath));
  EXPECT_EQ(bridge->activeProtocol, "korvel");

  EXPECT_TRUE(drive(driver.disconnect()));
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
  EXPECT_TRUE(unhandled.empty());
}

// One scripted failure. The name becomes the test's suffix, so it must be unique and hold only
// characters GoogleTest accepts.
struct Failure {
  const char* name;
  // Scripts the host so that the start fails.
  void (*arrange)(sim::SimTools&, sim::SimWireGuardTool&, sim::SimWfp&);
  // The text expected right after "CONNECT_FAILED: " in the detail. Being a std::string, it can be
  // joined to that literal with a plus.
  std::string message;
};

// The arrange functions are plain pointers to lambdas without captures, so the test body hands
// them the fixture's protected members as arguments.
class KorvelAwgFailureTest : public KorvelAwgThroughTheBridgeTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(KorvelAwgFailureTest, AFailedStartIsRolledBackAndNeverReportedConnected) {
  GetParam().arrange(tools, awg, wfp);
  WindowsVPNProtocol driver(VPNProtocolType::korvel);
  const ConnectResult result = drive(driver.connect(kConfig));
  EXPECT_EQ(result.reason, ConnectResultReason::unknown);
  // A substring search, so the detail may carry more text around the expected reason.
  EXPECT_NE(result.detail.value_or("").find("CONNECT_FAILED: " + GetParam().message), std::string::npos)
      << result.detail.value_or("");

  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
  EXPECT_TRUE(unhandled.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, KorvelAwgFailureTest,
    ::testing::Values(
        Failure{"installExitsOne",
                [](sim::SimTools& tools, sim::SimWireGuardTool&, sim::SimWfp&) {
                  tools.script(sim::ToolCallKind::awgInstall, {.exitCode = 1});
                },
                "amneziawg.exe /installtunnelservice exited with code 1"},
        Failure{"installHangs",
                [](sim::SimTools& tools, sim::SimWireGuardTool&, sim::SimWfp&) {
                  // Without a run time the tool never exits, so the bridge's own limit must end
                  // the wait. The drive helper moves time by 10 ms a step, so 30000 ms takes 3000
                  // steps of virtual time.
                  tools.script(sim::ToolCallKind::awgInstall, {.runsFor = std::nullopt});
                },
                "amneziawg.exe timed out after 30000 ms"},
        Failure{"neverRuns",
                [](sim::SimTools&, sim::SimWireGuardTool& awg, sim::SimWfp&) {
                  // An hour is far beyond the bridge's wait, so the service is still start-pending
                  // when it gives up.
                  awg.script({.runningAfter = std::chrono::hours(1)});
                },
                "AWG tunnel service did not reach RUNNING; state is start-pending"},
        Failure{"noAdapter",
                [](sim::SimTools&, sim::SimWireGuardTool& awg, sim::SimWfp&) {
                  // The service may run here, but its adapter never appears, which ends a
                  // different wait from the case above.
                  awg.script({.adapterAfter = std::nullopt});
                },
                "AWG adapter KorvelVPN-AWG did not appear within 5 s"},
        Failure{"dnsLimitRefused",
                [](sim::SimTools&, sim::SimWireGuardTool&, sim::SimWfp& wfp) {
                  // This fails late, once the tunnel service is installed, so the roll-back has a
                  // service to remove.
                  wfp.failStep(sim::WfpStep::openEngine, pw::code(pw::Win32Error::accessDenied));
                },
                "Could not limit DNS to the AWG tunnel"}),
    [](const auto& info) { return std::string(info.param.name); });

// The connect fails at the DNS step, and then the uninstall fails as well. The service that
// remains must not be hidden behind a disconnected status, or the user could not take it down.
TEST_F(KorvelAwgThroughTheBridgeTest, AServiceTheRollBackCannotRemoveStaysReportedUntilADisconnectRemovesIt) {
  wfp.failStep(sim::WfpStep::openEngine, pw::code(pw::Win32Error::accessDenied));
  // Two settings are needed: this one leaves the service in place, and the exit code below makes
  // the tool report the failure.
  awg.script({.uninstallRemoves = false});
  tools.script(sim::ToolCallKind::awgUninstall, {.exitCode = 1});
  WindowsVPNProtocol driver(VPNProtocolType::korvel);
  const ConnectResult result = drive(driver.connect(kConfig));
  EXPECT_EQ(result.reason, ConnectResultReason::unknown);
  const std::string rollBackFailed = "; rollback failed: amneziawg.exe /uninstalltunnelservice exited with code 1";
  EXPECT_NE(result.detail.value_or("").find(rollBackFailed), std::string::npos)
      << result.detail.value_or("");
  // The driver's undo could not remove it either: the tunnel is reported as it is.
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::connected);
  EXPECT_EQ(bridge->activeProtocol, "korvel");

  // Default scripts let the uninstall work again, so the same driver's disconnect can finish the
  // clean-up.
  awg.script({});
  tools.script(sim::ToolCallKind::awgUninstall, {});
  EXPECT_TRUE(drive(driver.disconnect()));
  expectNothingLeft();
}

TEST_F(KorvelAwgThroughTheBridgeTest, TheRunnersShutdownTakesTheRunningTunnelDown) {
  WindowsVPNProtocol driver(VPNProtocolType::korvel);
  // Without a running tunnel the final check would pass even if the shutdown did nothing.
  ASSERT_EQ(drive(driver.connect(kConfig)), (ConnectResult{ConnectResultReason::success, std::nullopt}));

  // The window thread's shutdown, with time moving while it waits on the tool.
  auto done = std::async(std::launch::async, [this] {
    sim::SimWaits::WaitScope scope(waits);
    runner::ShutdownVpnBridge(*bridge);
  });
  while (done.wait_for(0ms) != std::future_status::ready) {
    executor.pumpIo(1ms);
    // Time moves on only once a thread is parked in a wait, so the clock does not run ahead of
    // work still being done.
    if (waits.awaitParked(1, 1ms)) clock.advance(10ms);
  }
  // Rethrows anything the shutdown threw, before the host's state is checked.
  done.get();
  expectNothingLeft();
}

}  // namespace
}  // namespace korvel::testing
