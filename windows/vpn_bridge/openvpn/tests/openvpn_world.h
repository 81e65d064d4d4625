#pragma once

// The OpenVPN tunnel's tests: the bridge over a simulated machine with an Ethernet adapter
// and its gateway, the loopback interface and the shipped outside tools, tapctl.exe making
// and deleting the adapter "KorvelVPN-OVPN" and openvpn.exe reporting the tunnel negotiated
// in its log when the test says so. Calls go through "com.korvelvpn.vpn" while the virtual
// clock moves on under the worker's waits.

#include <optional>
#include <string>
#include <vector>

#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/names/sim_host_names.h"
#include "platform/win/process/sim_processes.h"
#include "platform/win/sim/tools/sim_tools.h"
#include "platform/win/text/utf_conversion.h"
#include "platform/win/wfp/sim_wfp.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner::openvpn_testing {

namespace pw = platform::win;
namespace sim = platform::win::sim;
using Lines = std::vector<std::string>;
using toolkit::channels::EncodableMap;
using toolkit::channels::MethodOutcome;
using namespace std::chrono_literals;

inline constexpr char kOpenVpnExe[] = "C:\\Program Files\\KorvelVPN\\vpn\\openvpn.exe";
inline constexpr char kTapctlExe[] = "C:\\Program Files\\KorvelVPN\\vpn\\tapctl.exe";
inline constexpr char kProfilePath[] = "C:\\ProgramData\\KorvelVPN\\OpenVPN\\openvpn.ovpn";
inline constexpr char kToolLog[] = "C:\\Program Files\\KorvelVPN\\vpn\\openvpn.log";
inline constexpr char kProfile[] =
    "client\ndev tun\n# remote old.example 1194\n  remote 198.51.100.9 1194 udp\n<auth-user-pass>\nuser\nsecret\n"
    "</auth-user-pass>\n";
inline constexpr char kNegotiatedLog[] =
    "2026-12-31 05:00:00 OpenVPN 2.6.12\n2026-12-31 05:00:03 Initialization Sequence Completed\n";

class OpenVpnWorld : public bridge_testing::BridgeFixture {
 protected:
  OpenVpnWorld() {
    tools.install();
    files.putFile(kOpenVpnExe, {'M', 'Z'});
    files.putFile(kTapctlExe, {'M', 'Z'});
    files.putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {'M', 'Z'});
    files.addFolder("C:\\ProgramData");
    ethernet = runner::testing::addHomeNetwork(host, *ipPort);
    // tapctl.exe makes and deletes the adapter; openvpn.exe writes its log.
    tools.onCall(sim::ToolCallKind::tapctlCreate, [this](const sim::ToolCall&) {
      if (adapter == 0) adapter = ip.addInterface({.alias = "KorvelVPN-OVPN", .description = "Wintun Userspace Tunnel"});
    });
    tools.onCall(sim::ToolCallKind::tapctlDelete, [this](const sim::ToolCall&) {
      if (adapter != 0) ip.removeInterface(adapter);
      adapter = 0;
    });
    tools.onCall(sim::ToolCallKind::openvpnRun, [this](const sim::ToolCall& call) {
      if (negotiatesAtStart) files.putFile(pw::strictUtf8FromUtf16(call.operands[1]), bytes(kNegotiatedLog));
    });
  }
  ~OpenVpnWorld() override {
    whileTimeMoves([this] { DestroyVpnBridge(bridge); });
  }

  static std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

  // Sends the call and moves the virtual clock on while the worker waits, until it answers;
  // `during` runs at each step with the time passed since the call went out.
  MethodOutcome run(const std::string& method, toolkit::channels::EncodableValue args = {},
                    const std::function<void(time::Duration)>& during = {}) {
    const auto sent = clock.now();
    auto future = send(kVpnChannelName, method, std::move(args));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!future.isReady() && std::chrono::steady_clock::now() < limit) {
      executor.pumpIo(std::chrono::milliseconds(1));
      if (waits.awaitParked(1, std::chrono::milliseconds(2))) {
        if (during) during(clock.now() - sent);
        clock.advance(std::chrono::milliseconds(50));
      }
    }
    EXPECT_TRUE(future.isReady()) << method;
    answeredAfter = clock.now() - sent;
    return future.isReady() ? future.value() : MethodOutcome::noHandler();
  }
  MethodOutcome connect(const std::string& profile = kProfile,
                        const std::function<void(time::Duration)>& during = {}) {
    return run("openvpnConnect", EncodableMap{{"config", profile}}, during);
  }

  Lines routeLines(pw::IpFamily family = pw::IpFamily::ipv4) { return runner::testing::routeLines(*ipPort, family); }
  Lines toolCalls() {
    Lines lines;
    for (const auto& call : tools.calls()) {
      std::string line = call.program;
      for (const auto& operand : call.operands) line += " " + pw::strictUtf8FromUtf16(operand);
      lines.push_back(line);
    }
    return lines;
  }
  Lines logTexts() {
    Lines texts;
    for (const auto& line : logLines()) {
      const auto end = line.find("] ");
      texts.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return texts;
  }
  bool logHas(const std::string& text) {
    const auto lines = logTexts();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  // Nothing the connect made is left: no route of ours, no IPv6 blackhole, no filter, no
  // adapter, no running tool, no profile.
  void expectNothingLeft() {
    EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"}));
    EXPECT_TRUE(routeLines(pw::IpFamily::ipv6).empty());
    EXPECT_TRUE(wfp.filters().empty());
    EXPECT_EQ(adapter, 0u);
    EXPECT_TRUE(processes.running().empty());
    EXPECT_FALSE(files.exists(kProfilePath));
    EXPECT_FALSE(files.folderExists("C:\\ProgramData\\KorvelVPN"));
    EXPECT_EQ(bridge->engineState, 0);
    EXPECT_EQ(bridge->activeProtocol, "");
    EXPECT_EQ(bridge->serverRouteAddress, "");
  }

  sim::SimIpHelper& ip = host.facet<sim::SimIpHelper>();
  sim::SimTools& tools = host.facet<sim::SimTools>();
  sim::SimProcesses& processes = host.facet<sim::SimProcesses>();
  sim::SimWfp& wfp = host.facet<sim::SimWfp>();
  sim::SimHostNames& names = host.facet<sim::SimHostNames>();
  pw::InterfaceLuid ethernet = 0;
  pw::InterfaceLuid adapter = 0;
  bool negotiatesAtStart = true;
  time::Duration answeredAfter{};
};

}  // namespace korvel::runner::openvpn_testing
