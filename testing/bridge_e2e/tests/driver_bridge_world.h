#pragma once

// The world of the app's engine drivers against the runner's real bridge: the runner's sim
// port bundle and channel registration as the program makes them, the shipped outside tools
// of a simulated Windows host with an Ethernet adapter, its gateway and the loopback
// interface, and one virtual clock for the app's polls and the bridge's waits. A test puts
// the tool it drives into the vpn folder and plays its effects.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/win/dns/sim_dns.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/process/sim_processes.h"
#include "platform/win/services/sim_service_manager.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "platform/win/sim/tools/sim_tools.h"
#include "platform/win/wfp/sim_wfp.h"
#include "windows/host/export/artifact_export_channel.h"
#include "windows/host/login/launch_at_login_channel.h"
#include "windows/host/window/register_bridge_channels.h"
#include "windows/host/window/runner_ports.h"
#include "windows/vpn_bridge/lifecycle/bridge_lifecycle.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::testing {

inline constexpr char kDriverVpnFolder[] = "C:\\Program Files\\KorvelVPN\\vpn";

class DriverBridgeWorld : public app::testing::AppLoopTest {
 protected:
  DriverBridgeWorld() {
    fs.addFolder(kDriverVpnFolder);
    fs.putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {'M', 'Z'});
    fs.addFolder("C:\\ProgramData");
    tools.install();
    runner::testing::addHomeNetwork(host, *ports.ip);

    bridge = runner::InitVpnBridge(runner::BridgeContextOf(ports));
    runner::RegisterBridgeChannels(*bridge, messenger, artifactExport, launchAtLogin);
    app::WindowsVPNProtocol::configure({.messenger = &messenger, .executor = &executor});
  }
  ~DriverBridgeWorld() override {
    app::WindowsVPNProtocol::configure({});
    runner::DestroyVpnBridge(bridge);
  }

  // Runs the app's loop and the bridge's workers until the future is ready: virtual time
  // moves on only while no worker is busy outside a wait.
  template <class T>
  T drive(toolkit::async::Future<T> future) {
    using namespace std::chrono_literals;
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!future.isReady() && std::chrono::steady_clock::now() < limit) {
      executor.pumpIo(1ms);
      if (future.isReady()) break;
      if (bridge->workers.workersInFlight() == 0 || waits.awaitParked(1, 1ms)) clock.advance(10ms);
    }
    EXPECT_TRUE(future.isReady());
    return future.isReady() ? future.value() : T{};
  }

  // The IPv4 routes other than the system's own, as "destination/length via next hop".
  std::vector<std::string> ipv4Routes() {
    std::vector<std::string> lines;
    for (const auto& row : ports.ip->routeTable(platform::win::IpFamily::ipv4).value) {
      if (row.protocol == platform::win::RouteProtocol::local) continue;
      lines.push_back(row.destination.address.toString() + "/" + std::to_string(row.destination.length) + " via " +
                      row.nextHop.toString());
    }
    return lines;
  }
  // The same routes as "adapter destination/length".
  std::vector<std::string> ipv4RoutesByAdapter() {
    std::vector<std::string> lines;
    for (const auto& row : ports.ip->routeTable(platform::win::IpFamily::ipv4).value) {
      if (row.protocol == platform::win::RouteProtocol::local) continue;
      lines.push_back(ports.ip->luidToAlias(row.luid).value + " " + row.destination.address.toString() + "/" +
                      std::to_string(row.destination.length));
    }
    return lines;
  }
  std::size_t ipv6Routes() {
    std::size_t count = 0;
    for (const auto& row : ports.ip->routeTable(platform::win::IpFamily::ipv6).value) {
      count += row.protocol != platform::win::RouteProtocol::local;
    }
    return count;
  }

  platform::win::sim::SimHost host{clock};
  platform::win::sim::SimFileSystem& fs = host.facet<platform::win::sim::SimFileSystem>();
  platform::win::sim::SimIpHelper& ip = host.facet<platform::win::sim::SimIpHelper>();
  platform::win::sim::SimServiceManager& scm = host.facet<platform::win::sim::SimServiceManager>();
  platform::win::sim::SimProcesses& processes = host.facet<platform::win::sim::SimProcesses>();
  platform::win::sim::SimTools& tools = host.facet<platform::win::sim::SimTools>();
  platform::win::sim::SimWfp& wfp = host.facet<platform::win::sim::SimWfp>();
  platform::win::sim::SimWaits& waits = host.facet<platform::win::sim::SimWaits>();
  runner::RunnerPorts ports = runner::makeSimRunnerPorts(host, executor);
  toolkit::channels::BinaryMessenger messenger{executor};
  runner::ArtifactExportChannel artifactExport{*ports.saveDialogs, *ports.files, *ports.identity};
  runner::LaunchAtLoginChannel launchAtLogin{*ports.scheduler, *ports.identity, *ports.files};
  std::unique_ptr<runner::VpnBridge> bridge;
};

}  // namespace korvel::testing
