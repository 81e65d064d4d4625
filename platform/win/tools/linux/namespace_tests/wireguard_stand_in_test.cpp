// wireguard.exe's install and uninstall in namespaces of the test, against a WireGuard peer
// the test makes with wireguard-go and wg.

#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/netif/program_socket_mark.h"
#include "lib/text/trim.h"
#include "platform/win/tools/linux/namespace_tests/stand_in_world.h"
#include "platform/win/tools/linux/wireguard/tunnel_daemons.h"
#include "platform/win/tools/linux/wireguard/wireguard_tunnel.h"
#include "testing/netns/command.h"
#include "testing/support/peer.h"

namespace korvel::platform::win::tools::testing {
namespace {

namespace netns = korvel::testing::netns;

// The configuration of writeConfig also names this address as its DNS server, so the DNS test
// looks for it in resolv.conf.
constexpr const char* kPeerTunnelAddress = "10.55.0.1";
constexpr const char* kClientTunnelAddress = "10.55.0.2";
constexpr std::uint16_t kEchoPort = 7777;
// How `ip route` shows the endpoint routes the stand-in marks as its own.
const std::string kOwnRoutes = "proto " + std::to_string(kEndpointRouteProtocol);

struct Keys {
  std::string privateKey;
  std::string publicKey;
};

// wg pubkey reads the private key on its standard input. Both outputs end in a line break, which
// has to go before the keys are written into a configuration or passed as an argument.
Keys makeKeys() {
  Keys keys;
  keys.privateKey = std::string(text::trim(netns::runCommand({"wg", "genkey"}).output));
  keys.publicKey = std::string(text::trim(netns::runCommand({"wg", "pubkey"}, keys.privateKey).output));
  return keys;
}

// Takes a dotted IPv4 address and a port in host order; htons and inet_pton bring both into the
// network order the socket calls expect.
sockaddr_in addressOf(const char* ip, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, ip, &address.sin_addr);
  return address;
}

class WireGuardStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/wireguard-go", "/usr/bin/wg"}) {
      if (::access(tool, X_OK) != 0) KORVEL_PEER_UNAVAILABLE(std::string(tool) + " is not installed");
    }
    std::string reason;
    world = StandInWorld::create(reason);
    if (!world) KORVEL_PEER_UNAVAILABLE(reason);
    peerKeys = makeKeys();
    clientKeys = makeKeys();
    ASSERT_FALSE(peerKeys.publicKey.empty());
    // A name of this process alone: wireguard-go's control sockets are shared by every
    // namespace of the machine.
    peerDevice = "kvwp" + std::to_string(::getpid() % 100000);
    // wireguard-go goes into the background once its device is there, so exec returns and wg can
    // set the device up. The name stays within the kernel's 15 characters: process 4194303 gives
    // kvwp94303, which has nine.
    const auto started = world->peer().exec({"wireguard-go", peerDevice});
    ASSERT_TRUE(started.ok()) << started.output;
    const std::string keyFile = world->folder() + "/peer.key";
    {
      // The stream is a temporary, closed at the end of this statement, so the key is on disk
      // before wg opens the file. wg takes a private key from a file, not as an argument.
      std::ofstream(keyFile) << peerKeys.privateKey << "\n";
    }
    const auto set = world->peer().exec({"wg", "set", peerDevice, "private-key", keyFile, "listen-port", "51820",
                                         "peer", clientKeys.publicKey, "allowed-ips",
                                         std::string(kClientTunnelAddress) + "/32"});
    ASSERT_TRUE(set.ok()) << set.output;
    ASSERT_FALSE(world->peer().ipBatch({"addr add " + std::string(kPeerTunnelAddress) + "/24 dev " + peerDevice,
                                        "link set " + peerDevice + " up"}));
  }

  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp stopped early, hence both checks. wireguard-go
    // ends by itself when its device is deleted.
    if (world && !peerDevice.empty()) world->peer().ip({"link", "del", "dev", peerDevice});
  }

  // Each call writes over the same file, so a path returned earlier then leads to the new content.
  // The file's name gives the tunnel its name, KorvelVPN. The text in extraInterface lands before
  // [Peer] and so still counts as interface settings.
  std::string writeConfig(const std::string& privateKey, const std::string& extraInterface = "") {
    const std::string path = world->folder() + "/KorvelVPN.conf";
    std::ofstream(path) << "[Interface]\nPrivateKey = " << privateKey << "\nAddress = " << kClientTunnelAddress
                        << "/32\nDNS = " << kPeerTunnelAddress << "\n"
                        << extraInterface << "\n[Peer]\nPublicKey = " << peerKeys.publicKey
                        << "\nAllowedIPs = 0.0.0.0/0\nEndpoint = " << kPeerAddress << ":51820\n";
    return path;
  }

  // Fails the test when the client's namespace cannot be entered; runInside's result tests true on
  // failure.
  void awaitClientDaemonsEnded() {
    EXPECT_FALSE(world->client().runInside([&] { awaitDaemonsEnded("KorvelVPN"); }));
  }

  // The list is filled from inside the client's namespace. It also stays empty when that namespace
  // could not be entered, but then the expectation here has already failed the test.
  std::vector<pid_t> clientDaemons() {
    std::vector<pid_t> found;
    EXPECT_FALSE(world->client().runInside([&] { found = tunnelDaemons("KorvelVPN"); }));
    return found;
  }

  // A datagram from the client to the peer's tunnel address and its echo back; the source
  // the peer saw, or the failure.
  std::string echoThroughTunnel() {
    // A socket belongs to the namespace it was made in for its whole life, so this one function
    // can hold both ends and take turns between them.
    auto server = world->peer().socket(AF_INET, SOCK_DGRAM);
    auto client = world->client().socket(AF_INET, SOCK_DGRAM);
    if (!server || !client) return "no sockets";
    const int s = *server;
    const int c = *client;
    const sockaddr_in bound = addressOf(kPeerTunnelAddress, kEchoPort);
    std::string seen;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0) {
      // The first datagram may wait for the handshake: a few tries, each answered or not.
      for (int attempt = 0; attempt < 10 && seen.empty(); ++attempt) {
        ::sendto(c, "ping", 4, 0, reinterpret_cast<const sockaddr*>(&bound), sizeof bound);
        // A try lasts at most one second here and two for the way back, so ten tries without an
        // echo end after about 30 seconds.
        pollfd ready{s, POLLIN, 0};
        if (::poll(&ready, 1, 1000) != 1) continue;
        char buffer[16];
        sockaddr_in from{};
        // recvfrom reads the room available from length and writes back the size of the address,
        // which the reply then uses.
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n != 4) continue;
        ::sendto(s, buffer, 4, 0, reinterpret_cast<const sockaddr*>(&from), length);
        pollfd back{c, POLLIN, 0};
        // The source is kept only once the echo is back at the client, so an address as the result
        // proves both directions.
        if (::poll(&back, 1, 2000) == 1 && ::recv(c, buffer, sizeof buffer, 0) == 4) {
          char text[INET_ADDRSTRLEN];
          seen = inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        }
      }
    }
    ::close(s);
    ::close(c);
    // The failure texts can never equal an address, so the caller's comparison fails and shows
    // which step it was.
    return seen.empty() ? "no echo" : seen;
  }

  // Null until SetUp has made it; TearDown still needs it to delete the peer's device.
  std::unique_ptr<StandInWorld> world;
  Keys peerKeys;
  Keys clientKeys;
  // Set before wireguard-go is started, so TearDown also tries to delete the device of a start
  // that failed halfway.
  std::string peerDevice;
};

TEST_F(WireGuardStandIn, InstallCarriesTrafficAndUninstallLeavesNoInterfaceRouteOrDaemon) {
  // Taken before the install, to compare the whole table with what the uninstall leaves.
  const std::string before = world->client().ip({"-4", "route"}).output;
  // Only the program's own packets reach the endpoint, as under the runner's filters: the
  // tunnel's carry the program's mark.
  const auto onlyMarked = world->client().exec(
      {"nft", "table inet kvmarked { chain out { type filter hook output priority 0; udp dport 51820 meta mark != " +
                  std::to_string(netif::kProgramSocketMark) + " drop; }; }"});
  ASSERT_TRUE(onlyMarked.ok()) << onlyMarked.output;
  const auto installed =
      world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", writeConfig(clientKeys.privateKey)});
  ASSERT_TRUE(installed.ok()) << installed.output;
  ASSERT_TRUE(world->clientHasLink("KorvelVPN"));
  const std::string routes = world->clientRoutes();
  EXPECT_NE(routes.find("0.0.0.0/1 dev KorvelVPN"), std::string::npos) << routes;
  EXPECT_NE(routes.find("128.0.0.0/1 dev KorvelVPN"), std::string::npos) << routes;
  // The endpoint keeps the way it had (here on the link to it), so the tunnel's own packets
  // leave beside the tunnel.
  EXPECT_NE(routes.find(std::string(kPeerAddress) + " dev kvsb"), std::string::npos) << routes;
  EXPECT_NE(routes.find(kOwnRoutes), std::string::npos) << routes;
  const std::string addresses = world->client().ip({"addr", "show", "dev", "KorvelVPN"}).output;
  EXPECT_NE(addresses.find(std::string(kClientTunnelAddress) + "/32"), std::string::npos) << addresses;
  // The configuration names no MTU, so this is the install's own choice; it leaves 80 bytes of a
  // 1500-byte packet for the headers around the tunnel's packets.
  EXPECT_NE(world->client().ip({"link", "show", "dev", "KorvelVPN"}).output.find("mtu 1420"), std::string::npos);
  EXPECT_EQ(clientDaemons().size(), 1u);

  // The datagram came through the tunnel: the peer saw the client's tunnel address.
  EXPECT_EQ(echoThroughTunnel(), kClientTunnelAddress);
  EXPECT_TRUE(world->client().exec({"nft", "delete", "table", "inet", "kvmarked"}).ok());

  // The install takes the path of a configuration, the uninstall the name of the tunnel.
  const auto removed = world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/uninstalltunnelservice", "KorvelVPN"});
  ASSERT_TRUE(removed.ok()) << removed.output;
  EXPECT_FALSE(world->clientHasLink("KorvelVPN"));
  // Compares the text as a whole, so a route left over, lost or changed fails here, whichever it
  // is.
  EXPECT_EQ(world->client().ip({"-4", "route"}).output, before);
  const std::string after = world->clientRoutes();
  EXPECT_EQ(after.find("KorvelVPN"), std::string::npos) << after;
  EXPECT_EQ(after.find(kOwnRoutes), std::string::npos) << after;
  EXPECT_TRUE(clientDaemons().empty());

  // As the Windows tool after a removal: nothing there is no failure.
  const auto again = world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/uninstalltunnelservice", "KorvelVPN"});
  EXPECT_TRUE(again.ok()) << again.output;
}

TEST_F(WireGuardStandIn, TheConfigurationsDnsIsTheNamespacesWhileTheTunnelRunsAndTheEarlierFileComesBack) {
  // The namespace's own resolv.conf, which `ip netns exec` mounts on /etc/resolv.conf.
  const std::filesystem::path own = "/etc/netns/" + world->client().name();
  std::filesystem::create_directories(own);
  // Each line has its own fate under the tunnel: the server and the search domain are replaced,
  // the options stay.
  const std::string earlier = "nameserver 192.0.2.53\nsearch lan.example\noptions ndots:2\n";
  std::ofstream(own / "resolv.conf") << earlier;
  // This second DNS line adds to the one writeConfig always writes. fd55::1 is an address and
  // becomes a second server; corp.example is not and becomes a search domain.
  const std::string config = writeConfig(clientKeys.privateKey, "DNS = fd55::1, corp.example\n");

  const auto installed = world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", config});
  EXPECT_TRUE(installed.ok()) << installed.output;
  const std::string during = readWholeFile(own / "resolv.conf");
  // Both lines are sought as one text, which also checks their order and that nothing stands
  // between them.
  EXPECT_NE(during.find(std::string("nameserver ") + kPeerTunnelAddress + "\nnameserver fd55::1\n"), std::string::npos)
      << during;
  EXPECT_NE(during.find("search corp.example\n"), std::string::npos) << during;
  // With the earlier server still listed, lookups could go to it instead of the tunnel's.
  EXPECT_EQ(during.find("192.0.2.53"), std::string::npos) << during;
  EXPECT_NE(during.find("options ndots:2"), std::string::npos) << during;
  // A lookup in the namespace reads it.
  EXPECT_NE(world->client().exec({"cat", "/etc/resolv.conf"}).output.find(kPeerTunnelAddress), std::string::npos);

  const auto removed = world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/uninstalltunnelservice", "KorvelVPN"});
  EXPECT_TRUE(removed.ok()) << removed.output;
  EXPECT_EQ(readWholeFile(own / "resolv.conf"), earlier);

  // Left in place by a run that ended without its uninstall: the next install puts the
  // earlier file back before it journals.
  ASSERT_TRUE(world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", config}).ok());
  // Deleting the interface by hand plays the run that ended early: the tunnel is gone, but
  // resolv.conf still holds its servers.
  ASSERT_TRUE(world->client().ip({"link", "del", "KorvelVPN"}).ok());
  // The daemon notices the loss of its interface in its own time; the wait keeps the next install
  // from meeting one that is still ending.
  awaitClientDaemonsEnded();
  EXPECT_TRUE(world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", writeConfig(clientKeys.privateKey)}).ok());
  EXPECT_TRUE(world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/uninstalltunnelservice", "KorvelVPN"}).ok());
  // Had the install journaled the file it found, the uninstall would have brought back the one
  // with fd55::1 and this would fail.
  EXPECT_EQ(readWholeFile(own / "resolv.conf"), earlier);
  // With an error code, remove_all does not throw, so a folder that cannot be removed does not
  // fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(own, ignored);
}

TEST_F(WireGuardStandIn, AFailedInstallUndoesWhatItMade) {
  // A key the device refuses fails after the interface was made.
  const auto badKey = world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", writeConfig("not-a-key")});
  EXPECT_EQ(badKey.exitCode, 1) << badKey.output;
  EXPECT_NE(badKey.output.find("wireguard.exe: "), std::string::npos) << badKey.output;
  // By now the link, the routes and the daemon may each have been made, so each is checked for on
  // its own.
  EXPECT_FALSE(world->clientHasLink("KorvelVPN"));
  std::string routes = world->clientRoutes();
  EXPECT_EQ(routes.find(kOwnRoutes), std::string::npos) << routes;
  EXPECT_EQ(routes.find("0.0.0.0/1"), std::string::npos) << routes;
  EXPECT_TRUE(clientDaemons().empty());

  // A configuration that does not read fails before anything is made.
  const auto badAddress = world->runStandIn(
      KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", writeConfig(clientKeys.privateKey, "MTU = many")});
  // What does not read here is the MTU, and the message has to name that setting.
  EXPECT_EQ(badAddress.exitCode, 1);
  EXPECT_NE(badAddress.output.find("MTU"), std::string::npos) << badAddress.output;
  EXPECT_FALSE(world->clientHasLink("KorvelVPN"));

  // The same tunnel twice: the second install leaves the first as it was.
  const std::string good = writeConfig(clientKeys.privateKey);
  ASSERT_TRUE(world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", good}).ok());
  const auto twice = world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", good});
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_NE(twice.output.find("exists already"), std::string::npos) << twice.output;
  // The refused install must not undo what it did not make: the first tunnel still carries a
  // datagram both ways.
  EXPECT_EQ(echoThroughTunnel(), kClientTunnelAddress);
  EXPECT_TRUE(world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/uninstalltunnelservice", "KorvelVPN"}).ok());
}

TEST_F(WireGuardStandIn, RefusesToTouchTheNetworkWithoutTheLinuxIpHelper) {
  // Install and uninstall both have to refuse, since either would change the links and routes of
  // wherever it runs.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"/installtunnelservice", writeConfig(clientKeys.privateKey)}, {"/uninstalltunnelservice", "KorvelVPN"}}) {
    const auto refused = world->runStandIn(KORVEL_STANDIN_WIREGUARD, args, /*ipHelper=*/false);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("runs only in a network namespace made for it"), std::string::npos) << refused.output;
  }
  EXPECT_FALSE(world->clientHasLink("KorvelVPN"));
  // Both programs get tapctl's arguments. openvpn.exe answers with the same refusal, so its check
  // of the namespace comes before any complaint about its command line.
  for (const char* program : {KORVEL_STANDIN_TAPCTL, KORVEL_STANDIN_OPENVPN}) {
    const auto refused = world->runStandIn(program, {"create", "--hwid", "wintun", "--name", "KorvelVPN-OVPN"}, false);
    EXPECT_EQ(refused.exitCode, 1) << program;
    EXPECT_NE(refused.output.find("runs only in a network namespace made for it"), std::string::npos) << refused.output;
  }
  EXPECT_FALSE(world->clientHasLink("KorvelVPN-OVPN"));
}

}  // namespace
}  // namespace korvel::platform::win::tools::testing
