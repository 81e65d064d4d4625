#pragma once

// The WireGuard tunnel's tests: the bridge over a simulated machine with an Ethernet adapter
// and its gateway, the loopback interface, the shipped outside tools with wireguard.exe
// playing its tunnel service and adapter, and calls sent through "com.korvelvpn.vpn" while
// the virtual clock moves on under the worker's waits. Route tables, filters, services and
// protected files are read back as lines for golden comparisons.

#include <future>
#include <string>
#include <vector>

#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/names/sim_host_names.h"
#include "platform/win/services/sim_service_manager.h"
#include "platform/win/sim/tools/sim_tools.h"
#include "platform/win/sim/tools/sim_wireguard_tool.h"
#include "platform/win/wfp/sim_wfp.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner::wireguard_testing {

namespace pw = platform::win;
namespace sim = platform::win::sim;
using Lines = std::vector<std::string>;
using toolkit::channels::EncodableMap;
using toolkit::channels::MethodOutcome;

inline constexpr char kWireGuardExe[] = "C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe";
inline constexpr char kConfigPath[] = "C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf";
inline constexpr char kIpv4Config[] =
    "[Interface]\nPrivateKey = a\nAddress = 10.8.0.2/32\n[Peer]\nPublicKey = b\nAllowedIPs = 0.0.0.0/0\n"
    "Endpoint = 198.51.100.7:51820\n";

inline MethodOutcome failure(const std::string& code, const std::string& message) {
  return MethodOutcome::error(code, message);
}

class WireGuardWorld : public bridge_testing::BridgeFixture {
 protected:
  WireGuardWorld() {
    tools.install();
    files.putFile(kWireGuardExe, {'M', 'Z'});
    files.putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {'M', 'Z'});
    files.putFile("C:\\Windows\\System32\\svchost.exe", {'M', 'Z'});
    files.addFolder("C:\\ProgramData");
    ethernet = runner::testing::addHomeNetwork(host, *ipPort);
  }
  // The shutdown runs tools (a leftover service's uninstall) while time moves.
  ~WireGuardWorld() override {
    whileTimeMoves([this] { DestroyVpnBridge(bridge); });
  }

  // Sends the call and moves the virtual clock on while the worker waits, until it answers.
  MethodOutcome run(const std::string& method, toolkit::channels::EncodableValue args = {}) {
    auto future = send(kVpnChannelName, method, std::move(args));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!future.isReady() && std::chrono::steady_clock::now() < limit) {
      executor.pumpIo(std::chrono::milliseconds(1));
      if (waits.awaitParked(1, std::chrono::milliseconds(2))) clock.advance(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(future.isReady()) << method;
    return future.isReady() ? future.value() : MethodOutcome::noHandler();
  }
  MethodOutcome connect(const std::string& config = kIpv4Config) {
    return run("wireguardConnect", EncodableMap{{"config", config}});
  }

  Lines routeLines(pw::IpFamily family = pw::IpFamily::ipv4) { return runner::testing::routeLines(*ipPort, family); }
  Lines serviceLines() {
    Lines lines;
    for (const auto& service : scm.services()) {
      lines.push_back(std::string(service.name.begin(), service.name.end()) + " " +
                      std::to_string(pw::code(service.state)));
    }
    return lines;
  }
  Lines toolCalls() {
    Lines lines;
    for (const auto& call : tools.calls()) {
      std::string line = call.program;
      for (const auto& operand : call.operands) line += " " + std::string(operand.begin(), operand.end());
      lines.push_back(line);
    }
    return lines;
  }
  // Lines of the bridge log without their time prefix.
  Lines logTexts() {
    Lines texts;
    for (const auto& line : logLines()) {
      const auto end = line.find("] ");
      texts.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return texts;
  }
  bool logHas(const std::string& text) {
    for (const auto& line : logTexts()) {
      if (line == text) return true;
    }
    return false;
  }

  // What the filters in force decide for a DNS query from a program through an interface.
  pw::WfpAction dnsVerdict(pw::InterfaceLuid through, const char* resolver = "8.8.8.8") {
    pw::WfpConnection query{.appPath = "C:\\Program Files\\Browser\\browser.exe",
                            .localInterface = through,
                            .remoteAddress = *toolkit::io::net::IpAddress::parse(resolver),
                            .remotePort = 53};
    return wfp.evaluate(query).action;
  }

  // Nothing the connect made is left: no route of ours, no filter, no service, no file.
  void expectNothingLeft() {
    EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"}));
    EXPECT_TRUE(routeLines(pw::IpFamily::ipv6).empty());
    EXPECT_TRUE(wfp.filters().empty());
    EXPECT_EQ(wfp.openSessions(), 0u);
    EXPECT_TRUE(serviceLines().empty());
    EXPECT_FALSE(files.exists(kConfigPath));
    EXPECT_FALSE(files.folderExists("C:\\ProgramData\\KorvelVPN"));
  }

  sim::SimIpHelper& ip = host.facet<sim::SimIpHelper>();
  sim::SimServiceManager& scm = host.facet<sim::SimServiceManager>();
  sim::SimTools& tools = host.facet<sim::SimTools>();
  sim::SimWfp& wfp = host.facet<sim::SimWfp>();
  sim::SimHostNames& names = host.facet<sim::SimHostNames>();
  sim::SimWireGuardTool wireguard{host};
  pw::InterfaceLuid ethernet = 0;
};

}  // namespace korvel::runner::wireguard_testing
