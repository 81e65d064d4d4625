// The outside tools' real tunnels in the world: the provider's WireGuard peer and OpenVPN
// server carry the client namespace's traffic to the destination, first with Debian's own
// tools run by hand with the configurations the backend serves, then with the whole client:
// korvel_vpn, asked over its control socket, connects the account's WireGuard and OpenVPN
// services, and the V2Ray entry of a service through the proxy engine (xray.exe over
// Debian's v2ray, to the provider's v2ray server) and the packet-to-proxy adapter, through
// its bridge and the outside tools in its vpn folder; the destination answers through each
// tunnel, and a disconnect leaves no interface, address, route or tool of the tunnel in the
// client namespace.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/live/hand_tunnels.h"
#include "testing/live/live_client.h"
#include "testing/live/live_support.h"
#include "testing/live/tests/live_tunnel_test.h"
#include "testing/support/peer.h"
#include "testing/world/world.h"
#include "testing/world/world_network.h"

namespace korvel::testing::live {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The names of the outside tools' processes running in a namespace.
std::vector<std::string> toolsRunningIn(const netns::NetworkNamespace& ns) {
  std::vector<std::string> found;
  for (int pid : world::WorldNetwork::processesIn(ns.name())) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "wireguard-go" || name == "openvpn" || name == "xray.exe" || name == "tun2socks.exe" ||
        name == "v2ray") {
      found.push_back(name + " (" + std::to_string(pid) + ")");
    }
  }
  return found;
}

// What the destination says the fetch came from (/whoami over HTTP by address), empty when
// no answer came within `limit`.
std::string whoAmI(const world::World& w, std::chrono::seconds limit = 10s) {
  const world::WorldSettings& s = w.settings();
  const netns::CommandResult r = w.network().client().exec(
      {"curl", "--silent", "--show-error", "--max-time", std::to_string(limit.count()),
       "http://" + s.destinationAddress + ":" + std::to_string(s.httpPort) + "/whoami"},
      limit + 5s);
  return r.ok() ? r.output : std::string();
}

// Debian's tools by hand, no client: the world's servers and the served configurations
// are right on their own.
class WorldOutsideToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("the world's namespaces need root");
    auto made = world::World::create(liveWorldSettings());
    if (!made) KORVEL_PEER_UNAVAILABLE("the world cannot be made: " + made.error().message());
    w = std::move(*made);
    if (!w->outsideTunnelsUnavailable().empty()) KORVEL_PEER_UNAVAILABLE(w->outsideTunnelsUnavailable());
    before = networkStateOf(w->network().client());
  }

  std::unique_ptr<world::World> w;
  NetworkState before;
};

TEST_F(WorldOutsideToolsTest, DebiansWireGuardWithTheServedConfigurationReachesTheDestination) {
  const world::WorldSettings& s = w->settings();
  ASSERT_EQ(whoAmI(*w, 3s), "") << "without a tunnel the client reaches nothing beyond the provider";
  const auto config = servedArtefact(*w, s.wireGuardService, "wireguard", "peer1_conf");
  ASSERT_TRUE(config) << config.error().message();
  {
    auto tunnel = HandWireGuard::start(*w, *config);
    ASSERT_TRUE(tunnel) << tunnel.error().message();
    EXPECT_EQ(whoAmI(*w), s.wireGuardClientAddress + "\n") << "the destination sees the tunnel's address";
  }
  EXPECT_EQ(networkStateOf(w->network().client()), before) << "the hand set-up taken down";
  EXPECT_TRUE(toolsRunningIn(w->network().client()).empty());
}

TEST_F(WorldOutsideToolsTest, DebiansOpenVpnWithTheServedProfileReachesTheDestination) {
  const world::WorldSettings& s = w->settings();
  const auto profile = servedArtefact(*w, s.openVpnService, "openvpn", "client_ovpn");
  ASSERT_TRUE(profile) << profile.error().message();
  {
    auto tunnel = HandOpenVpn::start(*w, *profile);
    ASSERT_TRUE(tunnel) << tunnel.error().message();
    const std::string seen = whoAmI(*w);
    EXPECT_EQ(seen.rfind(s.openVpnNetwork.substr(0, s.openVpnNetwork.rfind('.') + 1), 0), 0u)
        << "the destination sees an address of the OpenVPN network, not \"" << seen << "\"\n" << (*tunnel)->log();
  }
  EXPECT_EQ(networkStateOf(w->network().client()), before) << "openvpn took its routes with it";
  EXPECT_TRUE(toolsRunningIn(w->network().client()).empty());
}

// A client of another world's device is no client of this one: the server takes only what
// the world's authority signed.
TEST_F(WorldOutsideToolsTest, TheOpenVpnServerRefusesAClientTheAuthorityDidNotSign) {
  const world::WorldSettings& s = w->settings();
  const auto profile = servedArtefact(*w, s.openVpnService, "openvpn", "client_ovpn");
  ASSERT_TRUE(profile) << profile.error().message();
  const backend::KeyPair stranger =
      backend::TestCa("Another authority").issue({.commonName = "stranger", .client = true});
  std::string forged = *profile;
  const auto certificate = forged.find("<cert>\n");
  const auto keyEnd = forged.find("</key>\n");
  ASSERT_TRUE(certificate != std::string::npos && keyEnd != std::string::npos);
  forged.replace(certificate, keyEnd - certificate,
                 "<cert>\n" + stranger.certificatePem + "</cert>\n<key>\n" + stranger.privateKeyPem);
  auto tunnel = HandOpenVpn::start(*w, forged + "connect-timeout 5\nconnect-retry-max 1\nhand-window 5\n");
  ASSERT_FALSE(tunnel) << "a stranger's certificate got a tunnel";
  EXPECT_NE(tunnel.error().message().find("TLS"), std::string::npos)
      << "the handshake is what failed: " << tunnel.error().message();
  EXPECT_EQ(whoAmI(*w, 3s), "");
}

// The whole client.
class OutsideTunnelLiveTest : public LiveTunnelTest {
 protected:
  void SetUp() override {
    const fs::path vpn = fs::path(KORVEL_VPN_PATH).parent_path() / "vpn";
    for (const char* tool : {"wireguard.exe", "tapctl.exe", "openvpn.exe"}) {
      if (!fs::exists(vpn / tool)) KORVEL_PEER_UNAVAILABLE(std::string(tool) + " is not in " + vpn.string());
    }
    LiveTunnelTest::SetUp();
  }
  // The world is made by then: without its servers there is nothing to connect to.
  void beforeStart() override {
    if (!w->outsideTunnelsUnavailable().empty()) KORVEL_PEER_UNAVAILABLE(w->outsideTunnelsUnavailable());
  }

  // Connects the service's protocol from the control socket, fetches from the destination
  // through it (which must see `seenPrefix`), runs `whileUp`, disconnects and finds nothing
  // of it left.
  void connectFetchDisconnect(const std::string& service, const std::string& protocol, const std::string& seenPrefix,
                              const std::function<void()>& whileUp = {}) {
    const ControlAnswer on = client->control(
        {R"(connect {"service":")" + service + R"(","protocol":")" + protocol + R"(","wait":true})"});
    ASSERT_TRUE(on.ok()) << on.output;
    const json::Json status = client->control({"status"}).data();
    EXPECT_EQ(textMember(status, "state"), "connected") << status.dump();
    EXPECT_EQ(textMember(status, "protocol"), protocol) << status.dump();

    const std::string seen = whoAmI(*w, 20s);
    EXPECT_EQ(seen.rfind(seenPrefix, 0), 0u) << "the destination saw \"" << seen << "\", not the tunnel's address";
    EXPECT_TRUE(destinationFetched()) << "a page fetched through the tunnel";
    EXPECT_EQ(udpRoundTrip(w->network().client(), settings.destinationAddress, w->udpEchoPort(), protocol), protocol)
        << "a datagram through the tunnel and back";
    if (whileUp) whileUp();

    const ControlAnswer off = client->disconnect();
    ASSERT_TRUE(off.ok()) << off.output;
    EXPECT_EQ(client->state(), "disconnected");
    expectNothingOfTheTunnel("after the " + protocol + " disconnect");
    EXPECT_TRUE(toolsRunningIn(w->network().client()).empty()) << "a tool of the tunnel still runs";
    expectTheDestinationOutOfReach("after the " + protocol + " disconnect");
  }
};

TEST_F(OutsideTunnelLiveTest, TheWireGuardServiceConnectsCarriesTrafficAndLeavesNothing) {
  connectFetchDisconnect(settings.wireGuardService, "wireguard", settings.wireGuardClientAddress + "\n");
}

TEST_F(OutsideTunnelLiveTest, TheOpenVpnServiceConnectsCarriesTrafficAndLeavesNothing) {
  connectFetchDisconnect(settings.openVpnService, "openvpn",
                         settings.openVpnNetwork.substr(0, settings.openVpnNetwork.rfind('.') + 1));
}

// The Xray kind: xray.exe runs the served VMess link through Debian's v2ray to the
// provider's v2ray server, and tun2socks.exe carries the client's default route into it;
// the destination sees the provider's address, where the server's outbound leaves.
TEST_F(OutsideTunnelLiveTest, TheV2rayEntryConnectsThroughTheProxyEngineCarriesTrafficAndLeavesNothing) {
  const fs::path vpn = fs::path(KORVEL_VPN_PATH).parent_path() / "vpn";
  for (const char* tool : {"xray.exe", "tun2socks.exe"}) {
    if (!fs::exists(vpn / tool)) KORVEL_PEER_UNAVAILABLE(std::string(tool) + " is not in " + vpn.string());
  }
  if (!w->v2rayUnavailable().empty()) KORVEL_PEER_UNAVAILABLE(w->v2rayUnavailable());
  connectFetchDisconnect(settings.v2rayService, "v2ray", settings.providerDestinationAddress + "\n", [this] {
    EXPECT_EQ(resolveThrough(w->network().client(), settings.destinationAddress, settings.dnsPort,
                             settings.destinationName),
              std::vector<std::string>{settings.destinationAddress})
        << "a DNS query over UDP through the adapter";
  });
}

// What the customer is told when a connect cannot run on this system: a share link that
// needs what only the other proxy engine has (the served VLESS link asks for a REALITY
// security with an XTLS flow), and the kinds whose engines this system lacks (Hysteria's
// library, the obfuscated WireGuard tool); each leaves nothing behind.
TEST_F(OutsideTunnelLiveTest, AConnectThisSystemCannotRunSaysSoInTheCustomersWords) {
  struct Case {
    const char* protocol;
    std::string told;
  };
  const std::vector<Case> cases{
      {"vless", "This server's settings use a feature this version of KorvelVPN does not support."},
      {"hysteria", "This protocol is not available on this system."},
      {"korvel", "This protocol is not available on this system."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    const ControlAnswer on = client->control({R"(connect {"service":")" + settings.openVpnService +
                                              R"(","protocol":")" + c.protocol + R"(","wait":true})"});
    EXPECT_FALSE(on.ok());
    EXPECT_NE(on.output.find(c.told), std::string::npos) << on.output;
    EXPECT_EQ(client->state(), "failed");
    expectNothingOfTheTunnel(std::string("after the refused ") + c.protocol + " connect");
    EXPECT_TRUE(toolsRunningIn(w->network().client()).empty()) << "a tool of the tunnel still runs";
  }
}

// One tunnel after the other in one run of the program: the second finds nothing of the
// first in its way.
TEST_F(OutsideTunnelLiveTest, WireGuardThenOpenVpnThenWireGuardAgain) {
  connectFetchDisconnect(settings.wireGuardService, "wireguard", settings.wireGuardClientAddress + "\n");
  if (HasFatalFailure()) return;
  connectFetchDisconnect(settings.openVpnService, "openvpn",
                         settings.openVpnNetwork.substr(0, settings.openVpnNetwork.rfind('.') + 1));
  if (HasFatalFailure()) return;
  connectFetchDisconnect(settings.wireGuardService, "wireguard", settings.wireGuardClientAddress + "\n");
}

}  // namespace
}  // namespace korvel::testing::live
