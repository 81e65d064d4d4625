#pragma once

// The world of the proxy engines' driver tests: the runner's sim port bundle and channel
// registration as the program makes them, a simulated Windows host with an Ethernet adapter
// behind its gateway, the shipped outside tools (xray.exe opening its SOCKS listener,
// tun2socks.exe making the adapter "wintun"), the simulated Hysteria library, and one
// virtual clock for the app's polls and the bridge's waits.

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
#include "platform/win/names/sim_host_names.h"
#include "platform/win/process/sim_processes.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "platform/win/sim/tools/sim_hysteria_library.h"
#include "platform/win/sim/tools/sim_proxy_tools.h"
#include "platform/win/sim/tools/sim_tools.h"
#include "platform/win/wfp/sim_wfp.h"
#include "windows/host/export/artifact_export_channel.h"
#include "windows/host/login/launch_at_login_channel.h"
#include "windows/host/window/register_bridge_channels.h"
#include "windows/host/window/runner_ports.h"
#include "windows/vpn_bridge/lifecycle/bridge_lifecycle.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::testing::proxy_e2e {

using namespace std::chrono_literals;
namespace pw = platform::win;
namespace sim = platform::win::sim;
using Lines = std::vector<std::string>;

inline constexpr char kVpnFolder[] = "C:\\Program Files\\KorvelVPN\\vpn";

class ProxyBridgeWorld : public app::testing::AppLoopTest {
 protected:
  ProxyBridgeWorld() {
    fs.addFolder(kVpnFolder);
    for (const char* tool : {"xray.exe", "tun2socks.exe", "quillon_core.dll"}) {
      fs.putFile(std::string(kVpnFolder) + "\\" + tool, {'M', 'Z'});
    }
    fs.putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {'M', 'Z'});
    fs.addFolder("C:\\ProgramData");
    tools.install();
    const auto ethernet = ip.addInterface({.alias = "Ethernet", .description = "Intel(R) Ethernet Connection"});
    host.facet<sim::SimDns>().addInterface(ethernet);
    ports.ip->createUnicastAddress(
        {.luid = ethernet, .address = *netstack::IpAddress::parse("192.168.1.20"), .onLinkPrefixLength = 24});
    ports.ip->createRoute({.luid = ethernet,
                           .destination = {*netstack::IpAddress::parse("0.0.0.0"), 0},
                           .nextHop = *netstack::IpAddress::parse("192.168.1.1"),
                           .metric = 0});
    ip.addInterface({.alias = "Loopback Pseudo-Interface 1", .type = pw::InterfaceType::softwareLoopback});
    host.facet<sim::SimHostNames>().add("hy.example", {*netstack::IpAddress::parse("198.51.100.40")});

    bridge = runner::InitVpnBridge(runner::BridgeContextOf(ports));
    runner::RegisterBridgeChannels(*bridge, messenger, artifactExport, launchAtLogin);
    app::WindowsVPNProtocol::configure({.messenger = &messenger, .executor = &executor});
  }
  ~ProxyBridgeWorld() override {
    app::WindowsVPNProtocol::configure({});
    runner::DestroyVpnBridge(bridge);
  }

  // Runs the app's loop and the bridge's workers until the future is ready: virtual time
  // moves on only while no worker is busy outside a wait.
  template <class T>
  T drive(toolkit::async::Future<T> future) {
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!future.isReady() && std::chrono::steady_clock::now() < limit) {
      executor.pumpIo(1ms);
      if (future.isReady()) break;
      if (bridge->workers.workersInFlight() == 0 || waits.awaitParked(1, 1ms)) clock.advance(10ms);
    }
    EXPECT_TRUE(future.isReady());
    return future.isReady() ? future.value() : T{};
  }

  Lines ipv4Routes() {
    Lines lines;
    for (const auto& row : ports.ip->routeTable(pw::IpFamily::ipv4).value) {
      if (row.protocol == pw::RouteProtocol::local) continue;
      std::string alias = ports.ip->luidToAlias(row.luid).value;
      lines.push_back(alias + " " + row.destination.address.toString() + "/" + std::to_string(row.destination.length));
    }
    return lines;
  }
  std::size_t ipv6Routes() {
    std::size_t count = 0;
    for (const auto& row : ports.ip->routeTable(pw::IpFamily::ipv6).value) count += row.protocol != pw::RouteProtocol::local;
    return count;
  }
  Lines runningPrograms() {
    auto& processes = host.facet<sim::SimProcesses>();
    Lines programs;
    for (const auto id : processes.running()) programs.push_back(processes.find(id)->launch.program);
    return programs;
  }

  // Nothing a proxy tunnel made is left on the host.
  void expectNothingLeft() {
    EXPECT_EQ(ipv4Routes(), (Lines{"Ethernet 0.0.0.0/0"}));
    EXPECT_EQ(ipv6Routes(), 0u);
    EXPECT_EQ(proxies.adapter(), 0u);
    EXPECT_FALSE(proxies.listening());
    EXPECT_TRUE(runningPrograms().empty());
    EXPECT_FALSE(hysteria.running());
    EXPECT_TRUE(wfp.filters().empty());
    EXPECT_FALSE(fs.folderExists("C:\\ProgramData\\KorvelVPN"));
    EXPECT_EQ(bridge->engineState, 0);
    EXPECT_EQ(bridge->activeProtocol, "");
  }

  sim::SimHost host{clock};
  sim::SimFileSystem& fs = host.facet<sim::SimFileSystem>();
  sim::SimIpHelper& ip = host.facet<sim::SimIpHelper>();
  sim::SimTools& tools = host.facet<sim::SimTools>();
  sim::SimWfp& wfp = host.facet<sim::SimWfp>();
  sim::SimWaits& waits = host.facet<sim::SimWaits>();
  sim::SimHysteriaLibrary& hysteria = host.facet<sim::SimHysteriaLibrary>();
  sim::SimProxyTools proxies{host};
  runner::RunnerPorts ports = runner::makeSimRunnerPorts(host, executor);
  toolkit::channels::BinaryMessenger messenger{executor};
  runner::ArtifactExportChannel artifactExport{*ports.saveDialogs, *ports.files, *ports.identity};
  runner::LaunchAtLoginChannel launchAtLogin{*ports.scheduler, *ports.identity, *ports.files};
  std::unique_ptr<runner::VpnBridge> bridge;
};

}  // namespace korvel::testing::proxy_e2e
