#pragma once

// The world of the proxy engines' driver tests: the drivers' bridge world with xray.exe opening
// its SOCKS listener, tun2socks.exe making the adapter "wintun", and the simulated Hysteria
// library.

#include <string>
#include <vector>

#include "platform/win/names/sim_host_names.h"
#include "platform/win/sim/tools/sim_hysteria_library.h"
#include "platform/win/sim/tools/sim_proxy_tools.h"
#include "testing/bridge_e2e/tests/driver_bridge_world.h"

namespace korvel::testing::proxy_e2e {

using namespace std::chrono_literals;
namespace pw = platform::win;
namespace sim = platform::win::sim;
using Lines = std::vector<std::string>;

class ProxyBridgeWorld : public DriverBridgeWorld {
 protected:
  ProxyBridgeWorld() {
    for (const char* tool : {"xray.exe", "tun2socks.exe", "quillon_core.dll"}) {
      fs.putFile(std::string(kDriverVpnFolder) + "\\" + tool, {'M', 'Z'});
    }
    host.facet<sim::SimHostNames>().add("hy.example", {*netstack::IpAddress::parse("198.51.100.40")});
  }

  Lines ipv4Routes() { return ipv4RoutesByAdapter(); }
  Lines runningPrograms() {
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

  sim::SimHysteriaLibrary& hysteria = host.facet<sim::SimHysteriaLibrary>();
  sim::SimProxyTools proxies{host};
};

}  // namespace korvel::testing::proxy_e2e
