// WireGuard and OpenVPN connects through the bridge on the Linux program's own ports (those
// its main makes with the Linux IP helper), in network namespaces of the test: the bridge
// runs the Linux stand-ins of wireguard.exe, tapctl.exe and openvpn.exe from its vpn folder
// through the Linux process port, waits for the tunnel service through the Linux
// tunnel-service view and for the adapter through the Linux IP helper, and limits DNS in
// the stand-in filter engine. The peer behind the machine's
// gateway is made by the test: wireguard-go with wg, and openvpn point to point.
//
// The test process enters a network namespace of its own, the machine (its physical link
// one end of a veth pair with the default route); the other end is the network, where the
// peers listen.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/text/trim.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/tools/linux/wireguard/wireguard_tunnel.h"
#include "testing/netns/command.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"
#include "testing/support/spawned_program.h"
#include "windows/vpn_bridge/draxo/tests/program_at.h"
#include "windows/host/window/runner_ports.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner {
namespace {

namespace fs = std::filesystem;
using korvel::testing::netns::NetworkNamespace;
using toolkit::channels::EncodableMap;
using toolkit::channels::MethodOutcome;

constexpr const char* kPhysicalLink = "kvphys0";
constexpr const char* kNetworkLink = "kvlan0";
constexpr const char* kMachineAddress = "10.211.0.2";
constexpr const char* kRouterAddress = "10.211.0.1";
constexpr std::uint16_t kEchoPort = 7777;

std::string failureOf(const std::vector<std::string>& argv, const std::string& input = {}) {
  const auto result = korvel::testing::netns::runCommand(argv, input);
  return result.ok() ? std::string() : korvel::testing::netns::describe(argv, result);
}

std::string ipShow(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto result = korvel::testing::netns::runCommand(argv);
  return result.ok() ? result.output : std::string();
}

std::string trimmed(const std::string& text) { return std::string(text::trim(text)); }

class LinuxToolsConnectTest : public bridge_testing::BridgeFixture {
 protected:
  static void SetUpTestSuite() {
    if (prepared) return;
    prepared = true;
    for (const char* tool : {"/usr/bin/wg", "/usr/bin/wireguard-go", "/usr/sbin/openvpn"}) {
      if (::access(tool, X_OK) != 0) {
        whyNot = std::string(tool) + " is not installed (scripts/setup installs it)";
        return;
      }
    }
    // Before the bridge makes a thread, so all of its threads and children live here.
    if (::unshare(CLONE_NEWNET) != 0) {
      whyNot = std::string("cannot enter a network namespace of its own: ") + std::strerror(errno);
      return;
    }
    // The stand-ins, children of the bridge, may change this namespace's network.
    ::setenv("KORVEL_LINUX_IP_HELPER", "1", 1);
    auto made = NetworkNamespace::create();
    if (!made) {
      whyNot = made.error().message();
      return;
    }
    network = std::move(*made);
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"ip", "link", "set", "lo", "up"},
             {"ip", "link", "add", kPhysicalLink, "type", "veth", "peer", "name", kNetworkLink, "netns",
              network->name()},
             {"ip", "addr", "add", std::string(kMachineAddress) + "/24", "dev", kPhysicalLink},
             {"ip", "link", "set", kPhysicalLink, "up"},
             {"ip", "route", "add", "default", "via", kRouterAddress, "dev", kPhysicalLink}}) {
      if (std::string error = failureOf(argv); !error.empty()) {
        whyNot = error;
        return;
      }
    }
    if (auto error = network->ipBatch({"link set lo up", std::string("addr add ") + kRouterAddress + "/24 dev " +
                                                              kNetworkLink,
                                       std::string("link set ") + kNetworkLink + " up"})) {
      whyNot = error.message();
    }
  }

  void SetUp() override {
    if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
    // The program in a folder of the test's own, the stand-ins in its vpn folder under the
    // Windows names.
    root = fs::temp_directory_path() / ("korvel-linux-tools-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "vpn");
    fs::create_directories(root / "programdata");
    fs::create_directories(root / "runtime");
    fs::permissions(root, fs::perms::owner_all);
    fs::copy_file(KORVEL_STANDIN_WIREGUARD, root / "vpn" / "wireguard.exe");
    fs::copy_file(KORVEL_STANDIN_TAPCTL, root / "vpn" / "tapctl.exe");
    fs::copy_file(KORVEL_STANDIN_OPENVPN, root / "vpn" / "openvpn.exe");
    program = std::make_unique<draxo_testing::ProgramAt>((root / "korvel_vpn").string());

    // The Linux program's own ports with the Linux IP helper, as its main makes them.
    ports = makeLinuxRunnerPorts({.uiThread = &executor,
                                  .argv = {"korvel_vpn"},
                                  .runtimeDirectory = root / "runtime",
                                  .headless = true,
                                  .linuxIpHelper = true,
                                  .childLauncher = KORVEL_CHILD_LAUNCHER,
                                  .commonAppData = root / "programdata"});
    ASSERT_TRUE(ports);
    DestroyVpnBridge(bridge);
    BridgeContext c = BridgeContextOf(*ports);
    c.identity = program.get();
    c.log = &log;
    bridge = InitVpnBridge(c);
    bridge->vpnChannel = std::make_unique<toolkit::channels::MethodChannel>(kVpnChannelName, messenger);
    bridge->vpnChannel->setMethodCallHandler(
        [this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
          HandleVpnMethodCall(*bridge, call, std::move(result));
        });
  }

  void TearDown() override {
    DestroyVpnBridge(bridge);
    ports.reset();
    for (const auto& device : peerDevices) network->ip({"link", "del", "dev", device});
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  MethodOutcome callAndWait(const std::string& method, toolkit::channels::EncodableValue args = {}) {
    auto future = send(kVpnChannelName, method, std::move(args));
    executor.pumpUntil([&] { return future.isReady(); }, std::chrono::seconds(60));
    EXPECT_TRUE(future.isReady()) << method;
    return future.isReady() ? future.value() : MethodOutcome::noHandler();
  }

  static std::string describe(const MethodOutcome& outcome) {
    return outcome.isError() ? outcome.errorCode() + ": " + outcome.errorMessage().value_or("") : std::string();
  }

  std::string bridgeLog() const {
    std::ifstream in(root / "vpn" / "vpn_bridge.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // A datagram from the machine to `address` on the network and its echo; the source the
  // network saw, or why not.
  std::string echoFrom(const std::string& address) {
    auto server = network->socket(AF_INET, SOCK_DGRAM);
    const int client = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (!server || client < 0) return "no sockets";
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(kEchoPort);
    inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
    std::string seen = "no echo";
    if (::bind(*server, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0) {
      // The first datagram may wait for a handshake: a few tries, each answered or not.
      for (int attempt = 0; attempt < 10 && seen == "no echo"; ++attempt) {
        ::sendto(client, "ping", 4, 0, reinterpret_cast<const sockaddr*>(&bound), sizeof bound);
        pollfd ready{*server, POLLIN, 0};
        if (::poll(&ready, 1, 1000) != 1) continue;
        char buffer[16];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (::recvfrom(*server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) != 4) continue;
        ::sendto(*server, buffer, 4, 0, reinterpret_cast<const sockaddr*>(&from), length);
        pollfd back{client, POLLIN, 0};
        if (::poll(&back, 1, 2000) == 1 && ::recv(client, buffer, sizeof buffer, 0) == 4) {
          char text[INET_ADDRSTRLEN];
          seen = inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        }
      }
    }
    ::close(*server);
    ::close(client);
    return seen;
  }

  // A WireGuard peer on the network (wireguard-go, 10.56.0.1) and the configuration of the
  // machine's side of it; empty when the peer cannot be made.
  std::string wireGuardPeer() {
    const std::string peerDevice = "kvwgp" + std::to_string(::getpid() % 100000);
    const std::string peerKey = trimmed(korvel::testing::netns::runCommand({"wg", "genkey"}).output);
    const std::string peerPublic = trimmed(korvel::testing::netns::runCommand({"wg", "pubkey"}, peerKey).output);
    const std::string clientKey = trimmed(korvel::testing::netns::runCommand({"wg", "genkey"}).output);
    const std::string clientPublic = trimmed(korvel::testing::netns::runCommand({"wg", "pubkey"}, clientKey).output);
    if (!network->exec({"wireguard-go", peerDevice}).ok()) return {};
    peerDevices.push_back(peerDevice);
    const fs::path keyFile = root / "peer.key";
    std::ofstream(keyFile) << peerKey << "\n";
    if (!network->exec({"wg", "set", peerDevice, "private-key", keyFile.string(), "listen-port", "51820", "peer",
                        clientPublic, "allowed-ips", "10.56.0.2/32"}).ok() ||
        network->ipBatch({"addr add 10.56.0.1/24 dev " + peerDevice, "link set " + peerDevice + " up"})) {
      return {};
    }
    return "[Interface]\nPrivateKey = " + clientKey + "\nAddress = 10.56.0.2/32\nDNS = 10.56.0.1\n\n" +
           "[Peer]\nPublicKey = " + peerPublic + "\nAllowedIPs = 0.0.0.0/0\nEndpoint = " + kRouterAddress +
           ":51820\n";
  }

  static inline std::string whyNot;
  static inline bool prepared = false;
  static inline std::unique_ptr<NetworkNamespace> network;

  std::optional<RunnerPorts> ports;
  std::unique_ptr<draxo_testing::ProgramAt> program;
  std::vector<std::string> peerDevices;
  fs::path root;
};

TEST_F(LinuxToolsConnectTest, AWireGuardConnectCarriesTrafficAndADisconnectRemovesItAll) {
  const std::string config = wireGuardPeer();
  ASSERT_FALSE(config.empty());
  const std::string before = ipShow({"-4", "route", "show"});

  const auto connected = callAndWait("wireguardConnect", EncodableMap{{"config", config}});
  ASSERT_EQ(connected, MethodOutcome::success(true)) << describe(connected) << "\n" << bridgeLog();
  EXPECT_EQ(callAndWait("wireguardStatus"), MethodOutcome::success("connected"));

  const std::string up = ipShow({"-4", "route", "show"});
  EXPECT_NE(up.find("0.0.0.0/1 dev KorvelVPN"), std::string::npos) << up;
  EXPECT_NE(up.find("128.0.0.0/1 dev KorvelVPN"), std::string::npos) << up;
  // The bridge's server route and the tool's own endpoint route, both through the gateway.
  const std::string endpoint = std::string(kRouterAddress) + " via " + kRouterAddress + " dev " + kPhysicalLink;
  EXPECT_NE(up.find(endpoint + " proto static metric 1"), std::string::npos) << up;
  EXPECT_NE(up.find(endpoint + " proto " + std::to_string(platform::win::tools::kEndpointRouteProtocol) + " metric " +
                    std::to_string(platform::win::tools::kEndpointRouteMetric)),
            std::string::npos)
      << up;
  // IPv6 is held on loopback while the tunnel runs.
  EXPECT_NE(ipShow({"-6", "route", "show", "default"}).find("dev lo"), std::string::npos);
  EXPECT_EQ(echoFrom("10.56.0.1"), "10.56.0.2");
  // The tunnel service is the link, and the adapter is found by its alias.
  EXPECT_TRUE(ports->ip->aliasToLuid("KorvelVPN").ok());
  EXPECT_NE(bridgeLog().find("WireGuard: DNS limited to the tunnel"), std::string::npos) << bridgeLog();

  const auto disconnected = callAndWait("wireguardDisconnect");
  ASSERT_EQ(disconnected, MethodOutcome::success(true)) << describe(disconnected) << "\n" << bridgeLog();
  EXPECT_EQ(callAndWait("wireguardStatus"), MethodOutcome::success("disconnected"));
  EXPECT_EQ(ipShow({"link", "show", "KorvelVPN"}), "");
  EXPECT_EQ(ipShow({"-4", "route", "show"}), before);
  EXPECT_EQ(ipShow({"-6", "route", "show", "default"}), "");
  EXPECT_FALSE(fs::exists(root / "programdata" / "KorvelVPN" / "WireGuard" / "KorvelVPN.conf"));
}

// A runner killed with its WireGuard tunnel up leaves the tunnel running, as the Windows
// tunnel service outlives the program; the next run's start-up finds the service in the
// namespace's links and uninstalls it.
TEST_F(LinuxToolsConnectTest, TheNextStartRemovesTheWireGuardTunnelOfAKilledRun) {
  const std::string config = wireGuardPeer();
  ASSERT_FALSE(config.empty());
  const auto connected = callAndWait("wireguardConnect", EncodableMap{{"config", config}});
  ASSERT_EQ(connected, MethodOutcome::success(true)) << describe(connected) << "\n" << bridgeLog();
  ASSERT_NE(ipShow({"link", "show", "KorvelVPN"}), "");

  // The "kill": nothing of the bridge's own clean-up runs.
  [[maybe_unused]] VpnBridge* killed = bridge.release();
  bridge = InitVpnBridge([&] {
    BridgeContext c = BridgeContextOf(*ports);
    c.identity = program.get();
    c.log = &log;
    return c;
  }());
  EXPECT_EQ(ipShow({"link", "show", "KorvelVPN"}), "");
  const std::string routes = ipShow({"-4", "route", "show"});
  EXPECT_EQ(routes.find("KorvelVPN"), std::string::npos) << routes;
  EXPECT_EQ(routes.find("proto " + std::to_string(platform::win::tools::kEndpointRouteProtocol)), std::string::npos)
      << routes;
  EXPECT_EQ(ipShow({"-6", "route", "show", "default"}), "");
  EXPECT_FALSE(fs::exists(root / "programdata" / "KorvelVPN" / "WireGuard" / "KorvelVPN.conf"));
  // The bridge's own host route to the server is not journalled and outlives the killed run
  // (as on Windows); it is not the tool's, and goes here so the next test starts clean.
  korvel::testing::netns::runCommand({"ip", "route", "del", std::string(kRouterAddress) + "/32", "metric", "1"});
}

TEST_F(LinuxToolsConnectTest, AnOpenVpnConnectCarriesTrafficAndADisconnectRemovesItAll) {
  // Point to point with the network's openvpn: enough for the bridge, which drives openvpn
  // and reads its log, not the handshake.
  const std::string peerDevice = "kvovp" + std::to_string(::getpid() % 100000);
  const fs::path peerLog = root / "peer.log";
  korvel::testing::SpawnedProgram peer(
      {"/usr/sbin/ip", "netns", "exec", network->name(), "/usr/sbin/openvpn", "--dev", peerDevice, "--dev-type", "tun",
       "--ifconfig", "10.57.0.1", "10.57.0.2", "--port", "11194", "--proto", "udp", "--log", peerLog.string(),
       "--verb", "3"},
      {"PATH=/usr/sbin:/usr/bin:/bin"}, {.ownProcessGroup = true});
  ASSERT_TRUE(peer.started());
  const std::string before = ipShow({"-4", "route", "show"});

  const std::string profile = std::string("remote ") + kRouterAddress +
                              " 11194\nproto udp\nifconfig 10.57.0.2 10.57.0.1\nredirect-gateway def1\n";
  const auto connected = callAndWait("openvpnConnect", EncodableMap{{"config", profile}});
  ASSERT_EQ(connected, MethodOutcome::success(true)) << describe(connected) << "\n" << bridgeLog();
  const std::string up = ipShow({"-4", "route", "show"});
  EXPECT_NE(up.find("0.0.0.0/1 via 10.57.0.1 dev KorvelVPN-OVPN"), std::string::npos) << up;
  EXPECT_NE(up.find("128.0.0.0/1 via 10.57.0.1 dev KorvelVPN-OVPN"), std::string::npos) << up;
  EXPECT_EQ(echoFrom("10.57.0.1"), "10.57.0.2");

  const auto disconnected = callAndWait("openvpnDisconnect");
  ASSERT_EQ(disconnected, MethodOutcome::success(true)) << describe(disconnected) << "\n" << bridgeLog();
  EXPECT_EQ(ipShow({"link", "show", "KorvelVPN-OVPN"}), "");
  EXPECT_EQ(ipShow({"-4", "route", "show"}), before);
  EXPECT_EQ(ipShow({"-6", "route", "show", "default"}), "");
  EXPECT_FALSE(fs::exists(root / "programdata" / "KorvelVPN" / "OpenVPN" / "openvpn.ovpn"));
}

TEST_F(LinuxToolsConnectTest, AnOpenVpnProfileThatAsksForAScriptGetsNone) {
  // No peer is needed: openvpn opens its point-to-point device at start and runs "up" there.
  const fs::path hook = root / "hook.sh";
  const fs::path marker = root / "marker";
  std::ofstream(hook) << "#!/bin/sh\necho ran >> " << marker.string() << "\n";
  fs::permissions(hook, fs::perms::owner_all);
  const std::string profile = std::string("remote ") + kRouterAddress + " 11194\nproto udp\nifconfig 10.57.0.2 " +
                              "10.57.0.1\nscript-security 3\nup " + hook.string() + "\n";
  const auto connected = callAndWait("openvpnConnect", EncodableMap{{"config", profile}});
  EXPECT_EQ(connected.errorCode(), "CONNECT_FAILED") << describe(connected) << "\n" << bridgeLog();
  std::ifstream in(root / "vpn" / "openvpn.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("disallowed by script-security setting"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(ipShow({"link", "show", "KorvelVPN-OVPN"}), "");
}

}  // namespace
}  // namespace korvel::runner
