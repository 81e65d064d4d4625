#pragma once

// The proxy engines' tests: the bridge over a simulated machine with an Ethernet adapter and
// its gateway, the loopback interface, the shipped outside tools with xray.exe opening its
// SOCKS listener and tun2socks.exe making the adapter "wintun", and calls sent through
// "com.korvelvpn.vpn" while the virtual clock moves on under the worker's waits.

#include <string>
#include <vector>

#include "platform/win/process/sim_processes.h"
#include "platform/win/sim/tools/sim_proxy_tools.h"
#include "windows/vpn_bridge/wireguard/tests/wireguard_world.h"

namespace korvel::runner::proxy_testing {

using namespace wireguard_testing;

inline constexpr char kXrayExe[] = "C:\\Program Files\\KorvelVPN\\vpn\\xray.exe";
inline constexpr char kTun2socksExe[] = "C:\\Program Files\\KorvelVPN\\vpn\\tun2socks.exe";
inline constexpr char kXrayConfigPath[] = "C:\\ProgramData\\KorvelVPN\\Xray\\active_config.json";
inline constexpr char kDefaultRoute[] = "Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0";

// A share-link configuration as the app writes it: the local socks inbound on 10807, one
// VLESS server, and DNS servers of which one is an object with an "address".
inline constexpr char kVlessConfig[] = R"({
  "dns": {"servers": [{"address": "9.9.9.9", "port": 53}, "1.1.1.1"]},
  "inbounds": [{"tag": "in_proxy", "port": 10807, "listen": "127.0.0.1", "protocol": "socks",
                "settings": {"udp": true}}],
  "outbounds": [{"tag": "proxy", "protocol": "vless",
                 "settings": {"vnext": [{"address": "vpn.example", "port": 443, "users": [{"id": "u"}]}]}},
                {"tag": "direct", "protocol": "freedom", "settings": {}}]
})";

class ProxyWorld : public WireGuardWorld {
 protected:
  ProxyWorld() {
    files.putFile(kXrayExe, {'M', 'Z'});
    files.putFile(kTun2socksExe, {'M', 'Z'});
    names.add("vpn.example", {*netstack::IpAddress::parse("203.0.113.9")});
    proxies.script({.socksPort = 10807});
  }

  MethodOutcome xrayConnect(const std::string& config = kVlessConfig, const std::string& protocol = "vless") {
    return run("connect", EncodableMap{{"config", config}, {"protocol", protocol}});
  }

  // The processes still running, by program.
  Lines runningPrograms() {
    auto& processes = host.facet<sim::SimProcesses>();
    Lines programs;
    for (const auto id : processes.running()) programs.push_back(processes.find(id)->launch.program);
    return programs;
  }
  // Ends a running program as if it crashed.
  void crash(const std::string& program) {
    auto& processes = host.facet<sim::SimProcesses>();
    for (const auto id : processes.running()) {
      if (processes.find(id)->launch.program == program) processes.terminate(id, 3);
    }
  }

  Lines wintunAddresses() {
    Lines lines;
    const auto table = ipPort->unicastAddressTable(pw::IpFamily::ipv4);
    for (const auto& row : table.value) {
      if (row.luid == proxies.adapter()) {
        lines.push_back(row.address.toString() + "/" + std::to_string(row.onLinkPrefixLength));
      }
    }
    return lines;
  }

  // Nothing a proxy tunnel made is left: no route of ours, no adapter, no process, no file,
  // no DNS override, and the bridge's record is clear.
  void expectNothingLeftOfTheProxyTunnel() {
    EXPECT_EQ(routeLines(), (Lines{kDefaultRoute}));
    EXPECT_TRUE(routeLines(pw::IpFamily::ipv6).empty());
    EXPECT_EQ(proxies.adapter(), 0u);
    EXPECT_FALSE(proxies.listening());
    EXPECT_TRUE(runningPrograms().empty());
    EXPECT_FALSE(files.exists(kXrayConfigPath));
    EXPECT_FALSE(files.folderExists("C:\\ProgramData\\KorvelVPN"));
    EXPECT_TRUE(wfp.filters().empty());
    EXPECT_EQ(bridge->engineState, 0);
    EXPECT_EQ(bridge->activeProtocol, "");
    EXPECT_EQ(bridge->serverRouteAddress, "");
    EXPECT_TRUE(bridge->extraRouteAddresses.empty());
    EXPECT_FALSE(bridge->engineProcess);
    EXPECT_FALSE(bridge->adapterProcess);
  }

  sim::SimProxyTools proxies{host};
};

}  // namespace korvel::runner::proxy_testing
