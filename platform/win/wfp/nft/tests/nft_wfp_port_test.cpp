// The nftables engine against the kernel of network namespaces the test made: a client
// namespace whose "physical" link (a veth pair) leads to a peer namespace holding the node's
// address and an outside resolver's; a second veth pair stands for the tunnel's adapter. What
// leaves the physical link is read from a packet socket on it, drained after each step
// (a frame a local program sends is queued there before the send returns). The port's
// nftables context belongs to the namespace it was made in.

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lib/netif/program_socket_mark.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/iphelper/interface_identity.h"
#include "platform/win/wfp/nft/nft_wfp_port.h"
#include "testing/live/packet_capture.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"

namespace korvel::platform::win {
namespace {

using testing::netns::NetworkNamespace;

constexpr const char* kPhysical = "kvphys0";
constexpr const char* kPeerEnd = "kvpeer0";
constexpr const char* kTunnel = "kvtun0";
// The node and an outside resolver: both addresses of the peer namespace, outside the
// local-network ranges the hold lets through.
constexpr const char* kClient = "100.64.7.2";
constexpr const char* kNode = "100.64.7.1";
constexpr std::uint32_t kNodeHostOrder = 0x64400701;
constexpr const char* kOutsideResolver = "100.64.7.53";
constexpr const char* kTunnelResolver = "100.64.9.53";

WfpCondition on(WfpField field, WfpValue value) { return {field, WfpMatch::equal, std::move(value)}; }

constexpr WfpLayer kLayers[] = {WfpLayer::aleAuthConnectV4, WfpLayer::aleAuthConnectV6, WfpLayer::aleAuthRecvAcceptV4,
                                WfpLayer::aleAuthRecvAcceptV6};

class NftWfpPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto client = NetworkNamespace::create();
    if (!client) KORVEL_PEER_UNAVAILABLE(client.error().message());
    auto peer = NetworkNamespace::create();
    if (!peer) KORVEL_PEER_UNAVAILABLE(peer.error().message());
    _client = std::move(*client);
    _peer = std::move(*peer);
    const std::string physical = kPhysical;
    const std::string tunnel = kTunnel;
    const std::string peerEnd = kPeerEnd;
    const std::string veth = "link add " + physical + " type veth peer name " + peerEnd + " netns " + _peer->name();
    if (auto e = _client->ipBatch({veth,
                                   "address add " + std::string(kClient) + "/24 dev " + physical,
                                   "link set " + physical + " up", "link set lo up",
                                   "link add " + tunnel + " type veth peer name kvtun1", "link set kvtun1 up",
                                   "address add 100.64.9.2/24 dev " + tunnel, "link set " + tunnel + " up",
                                   "route add default via " + std::string(kNode)})) {
      KORVEL_PEER_UNAVAILABLE(e.message());
    }
    if (auto e = _peer->ipBatch({std::string("address add ") + kNode + "/24 dev " + kPeerEnd,
                                 std::string("address add ") + kOutsideResolver + "/24 dev " + kPeerEnd,
                                 std::string("link set ") + kPeerEnd + " up", "link set lo up"})) {
      KORVEL_PEER_UNAVAILABLE(e.message());
    }
    if (!_client->exec({"nft", "--version"}).ok()) KORVEL_PEER_UNAVAILABLE("the nft tool is not installed");
    openCapture();
  }

  void TearDown() override {
    if (_capture >= 0) ::close(_capture);
  }

  // The port, made inside the client namespace (its nftables context belongs there).
  std::unique_ptr<WfpPort> makePort() {
    std::unique_ptr<WfpPort> port;
    EXPECT_FALSE(_client->runInside([&] { port = makeNftWfpPort({}); }));
    return port;
  }

  // Runs a port call inside the client namespace.
  template <class Call>
  std::uint32_t inside(Call&& call) {
    std::uint32_t result = 0xFFFFFFFF;
    EXPECT_FALSE(_client->runInside([&] { result = call(); }));
    return result;
  }

  bool tableExists() { return _client->exec({"nft", "list", "table", "inet", "korvelvpn"}).ok(); }

  void openCapture() {
    _client->runInside([&] {
      _capture = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
      sockaddr_ll address{};
      address.sll_family = AF_PACKET;
      address.sll_protocol = htons(ETH_P_ALL);
      address.sll_ifindex = static_cast<int>(::if_nametoindex(kPhysical));
      if (_capture >= 0 && ::bind(_capture, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(_capture);
        _capture = -1;
      }
    });
    ASSERT_GE(_capture, 0) << std::strerror(errno);
  }

  // Every frame queued on the physical link since the last drain, classified: "tunnel" is
  // TCP with the node's port 22, anything but noise is listed.
  testing::live::CaptureSummary drain() {
    testing::live::CaptureSummary seen;
    const testing::live::CaptureRule rule{.node = kNode, .nodePort = 22};
    std::uint8_t frame[65536];
    for (;;) {
      sockaddr_ll from{};
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(_capture, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) break;
      const auto kind = testing::live::classifyFrame(frame, static_cast<std::size_t>(n),
                                                     from.sll_pkttype == PACKET_OUTGOING, rule);
      ++seen.frames;
      if (kind == "tunnel") {
        ++seen.tunnelFrames;
      } else if (kind != "noise") {
        ++seen.leakCount;
        seen.leaks.push_back(kind);
      }
    }
    return seen;
  }

  // A datagram to address:port from a socket of the client namespace; the send's errno (0
  // when it was sent).
  int sendUdp(const char* address, std::uint16_t port, std::optional<std::uint32_t> mark = std::nullopt) {
    auto fd = _client->socket(AF_INET, SOCK_DGRAM);
    if (!fd) return -1;
    if (mark) ::setsockopt(*fd, SOL_SOCKET, SO_MARK, &*mark, sizeof *mark);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    const char query[] = "query";
    const auto sent = ::sendto(*fd, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const int result = sent < 0 ? errno : 0;
    ::close(*fd);
    return result;
  }

  // A TCP connect from the client namespace, waited for up to a second: 0 when connected,
  // else its errno (ECONNREFUSED: a reset came, from the peer or from the filter).
  int connectTcp(const char* address, std::uint16_t port) {
    auto fd = _client->socket(AF_INET, SOCK_STREAM);
    if (!fd) return -1;
    timeval wait{1, 0};
    ::setsockopt(*fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    const int result = ::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ? 0 : errno;
    ::close(*fd);
    return result;
  }

  // The reconnect hold's shape: loopback, the program's own sockets and the node permitted
  // at 12, everything else blocked at 1, on all four layers, in one transaction.
  std::uint32_t armHold(WfpPort& port, WfpEngine& engine) {
    return inside([&]() -> std::uint32_t {
      if (auto r = port.openEngine({.dynamic = true}, engine)) return r;
      if (auto r = port.beginTransaction(engine)) return r;
      WfpAppId own;
      if (auto r = port.appIdFromFileName("/proc/self/exe", own)) return r;
      for (const auto layer : kLayers) {
        const bool v6 = isIpv6Layer(layer);
        std::vector<WfpFilter> filters = {
            {"hold: loopback", layer, WfpAction::permit, 12,
             {{WfpField::flags, WfpMatch::flagsAllSet, kWfpConditionFlagIsLoopback}}},
            {"hold: own", layer, WfpAction::permit, 12, {on(WfpField::aleAppId, own)}},
            {"hold: block", layer, WfpAction::block, 1, {}}};
        if (!v6) {
          filters.push_back(
              {"hold: node", layer, WfpAction::permit, 12, {on(WfpField::ipRemoteAddress, kNodeHostOrder)}});
        }
        for (const auto& filter : filters) {
          if (auto r = port.addFilter(engine, filter)) return r;
        }
      }
      return port.commitTransaction(engine);
    });
  }

  std::unique_ptr<NetworkNamespace> _client;
  std::unique_ptr<NetworkNamespace> _peer;
  int _capture = -1;
};

TEST_F(NftWfpPortTest, WithTheHoldArmedNothingButTheNodesAddressLeavesThePhysicalLink) {
  auto port = makePort();
  ASSERT_TRUE(port);
  // Before the hold the outside resolver is reached over the link.
  EXPECT_EQ(sendUdp(kOutsideResolver, 53), 0);
  EXPECT_GE(drain().leakCount, 1u);

  WfpEngine engine;
  ASSERT_EQ(armHold(*port, engine), 0u);
  EXPECT_EQ(sendUdp(kOutsideResolver, 53), EPERM);
  EXPECT_EQ(sendUdp(kOutsideResolver, 443), EPERM);
  EXPECT_EQ(connectTcp(kOutsideResolver, 80), ECONNREFUSED);
  EXPECT_EQ(connectTcp(kNode, 22), ECONNREFUSED);  // the node's SYN out, its reset in
  const auto seen = drain();
  EXPECT_EQ(seen.leakCount, 0u) << (seen.leaks.empty() ? "" : seen.leaks.front());
  EXPECT_GE(seen.tunnelFrames, 2u);
  // The program's own sockets, marked, pass the hold: the engines reach what they need.
  EXPECT_EQ(sendUdp(kOutsideResolver, 443, netif::kProgramSocketMark), 0);
  EXPECT_EQ(sendUdp(kOutsideResolver, 443, netif::kProgramSocketMark + 1), EPERM);
  drain();

  // The release (the session's close) lets everything through again and removes the table.
  ASSERT_EQ(inside([&] { return port->closeEngine(engine); }), 0u);
  EXPECT_FALSE(tableExists());
  EXPECT_EQ(sendUdp(kOutsideResolver, 53), 0);
}

TEST_F(NftWfpPortTest, DnsLimitedToTheTunnelDropsDnsToAResolverOutsideIt) {
  auto port = makePort();
  ASSERT_TRUE(port);
  std::uint32_t tunnelIndex = 0;
  ASSERT_FALSE(_client->runInside([&] { tunnelIndex = ::if_nametoindex(kTunnel); }));
  ASSERT_NE(tunnelIndex, 0u);
  const InterfaceLuid tunnelLuid = makeLuid(InterfaceType::propVirtual, tunnelIndex);

  WfpEngine engine;
  // As the DNS limit adds them: one by one, without a transaction, each in force at once.
  ASSERT_EQ(inside([&]() -> std::uint32_t {
              if (auto r = port->openEngine({.dynamic = true}, engine)) return r;
              for (const auto layer : {WfpLayer::aleAuthConnectV4, WfpLayer::aleAuthConnectV6}) {
                const std::vector<WfpFilter> filters = {
                    {"dns: tunnel", layer, WfpAction::permit, 15,
                     {on(WfpField::ipRemotePort, std::uint16_t{53}), on(WfpField::ipLocalInterface, tunnelLuid)}},
                    {"dns: loopback", layer, WfpAction::permit, 15,
                     {on(WfpField::ipRemotePort, std::uint16_t{53}),
                      {WfpField::flags, WfpMatch::flagsAllSet, kWfpConditionFlagIsLoopback}}},
                    {"dns: block", layer, WfpAction::block, 14, {on(WfpField::ipRemotePort, std::uint16_t{53})}}};
                for (const auto& filter : filters) {
                  if (auto r = port->addFilter(engine, filter)) return r;
                }
              }
              return 0;
            }),
            0u);
  EXPECT_EQ(sendUdp(kOutsideResolver, 53), EPERM);
  EXPECT_EQ(connectTcp(kOutsideResolver, 53), ECONNREFUSED);
  EXPECT_EQ(drain().leakCount, 0u);
  EXPECT_EQ(sendUdp(kTunnelResolver, 53), 0);  // through the tunnel's adapter
  EXPECT_EQ(sendUdp("127.0.0.1", 53), 0);
  EXPECT_EQ(sendUdp(kOutsideResolver, 443), 0);  // only DNS is limited
  EXPECT_GE(drain().leakCount, 1u);

  // The program's clean end takes the table with its dynamic session.
  inside([&] {
    port.reset();
    return 0u;
  });
  EXPECT_FALSE(tableExists());
  EXPECT_EQ(sendUdp(kOutsideResolver, 53), 0);
}

TEST_F(NftWfpPortTest, ATableAKilledProgramLeftGoesAtTheNextStart) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string nsPath = "/run/netns/" + _client->name();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The killed program: enters the namespace, arms a block and waits to be killed.
    const int nsFd = ::open(nsPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0 || ::setns(nsFd, CLONE_NEWNET) != 0) ::_exit(2);
    auto port = makeNftWfpPort({});
    WfpEngine engine;
    if (!port || port->openEngine({.dynamic = true}, engine) != 0 ||
        port->addFilter(engine, {"block", WfpLayer::aleAuthConnectV4, WfpAction::block, 1, {}}) != 0) {
      ::_exit(3);
    }
    const char one = 1;
    if (::write(ready[1], &one, 1) != 1) ::_exit(4);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  const bool armed = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(armed) << "the child could not arm its filter (exit " << WEXITSTATUS(status) << ")";

  EXPECT_TRUE(tableExists());
  EXPECT_EQ(sendUdp(kOutsideResolver, 443), EPERM);
  auto restarted = makePort();
  ASSERT_TRUE(restarted);
  EXPECT_FALSE(tableExists());
  EXPECT_EQ(sendUdp(kOutsideResolver, 443), 0);
}

// The program's port, as the runner makes it, is the nftables one when it runs as root.
TEST_F(NftWfpPortTest, AsRootTheProgramsEngineFilters) {
  std::unique_ptr<WfpPort> port;
  ASSERT_FALSE(_client->runInside([&] { port = makeLinuxFilteringPort(); }));
  WfpEngine engine;
  ASSERT_EQ(inside([&]() -> std::uint32_t {
              if (auto r = port->openEngine({.dynamic = true}, engine)) return r;
              return port->addFilter(engine, {"block", WfpLayer::aleAuthConnectV4, WfpAction::block, 1, {}});
            }),
            0u);
  EXPECT_TRUE(tableExists());
  EXPECT_EQ(sendUdp(kOutsideResolver, 443), EPERM);
}

TEST_F(NftWfpPortTest, AFailedOrAbortedTransactionPutsNothingInForce) {
  auto port = makePort();
  ASSERT_TRUE(port);
  WfpEngine engine;
  ASSERT_EQ(inside([&]() -> std::uint32_t {
              if (auto r = port->openEngine({.dynamic = true}, engine)) return r;
              if (auto r = port->beginTransaction(engine)) return r;
              return port->addFilter(engine, {"block", WfpLayer::aleAuthConnectV4, WfpAction::block, 1, {}});
            }),
            0u);
  // Inside the transaction nothing is in force yet.
  EXPECT_EQ(sendUdp(kOutsideResolver, 443), 0);
  EXPECT_EQ(inside([&] { return port->abortTransaction(engine); }), 0u);
  EXPECT_FALSE(tableExists());
  EXPECT_EQ(inside([&] { return port->commitTransaction(engine); }), code(Win32Error::fwpNoTxnInProgress));
}

}  // namespace
}  // namespace korvel::platform::win
