// The reconnect hold as the Linux program arms it: the runner's own ports (the nftables
// filter engine, the process's identity, the system's timer queue and debugger output) in a
// client namespace the test made, whose physical link (a veth pair) leads to a peer
// namespace holding the node's address and an outside server's. What leaves the physical
// link is read from a packet socket on it, drained after each step (a frame a local program
// sends is queued there before the send returns).

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/io/net/program_socket.h"
#include "platform/win/debug/debug_output_port.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/timers/timer_queue_port.h"
#include "platform/win/wfp/nft/nft_wfp_port.h"
#include "testing/live/packet_capture.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"
#include "windows/vpn_bridge/hold/reconnect_hold.h"

namespace korvel::runner {
namespace {

namespace pw = platform::win;
using testing::netns::NetworkNamespace;
using toolkit::io::net::IpAddress;

constexpr const char* kPhysical = "kvphys0";
constexpr const char* kPeerEnd = "kvpeer0";
// The node and an outside server: addresses of the peer namespace outside the local-network
// ranges the hold lets through.
constexpr const char* kClient = "100.64.7.2";
constexpr const char* kNode = "100.64.7.1";
constexpr const char* kOutside = "100.64.7.80";

class ReconnectHoldNftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto client = NetworkNamespace::create();
    if (!client) KORVEL_PEER_UNAVAILABLE(client.error().message());
    auto peer = NetworkNamespace::create();
    if (!peer) KORVEL_PEER_UNAVAILABLE(peer.error().message());
    _client = std::move(*client);
    _peer = std::move(*peer);
    const std::string physical = kPhysical;
    const std::string veth = "link add " + physical + " type veth peer name " + kPeerEnd + " netns " + _peer->name();
    if (auto e = _client->ipBatch({veth, "address add " + std::string(kClient) + "/24 dev " + physical,
                                   "link set " + physical + " up", "link set lo up",
                                   "route add default via " + std::string(kNode)})) {
      KORVEL_PEER_UNAVAILABLE(e.message());
    }
    if (auto e = _peer->ipBatch({std::string("address add ") + kNode + "/24 dev " + kPeerEnd,
                                 std::string("address add ") + kOutside + "/24 dev " + kPeerEnd,
                                 std::string("link set ") + kPeerEnd + " up", "link set lo up"})) {
      KORVEL_PEER_UNAVAILABLE(e.message());
    }
    if (_client->runInside([&] { _wfp = pw::makeNftWfpPort({}); }) || !_wfp) {
      KORVEL_PEER_UNAVAILABLE("nftables cannot be used in the namespace (root and libnftables are needed)");
    }
    openCapture();
    state.ports = ReconnectHoldPorts{.wfp = _wfp.get(),
                                     .timers = _timers.get(),
                                     .identity = _identity.get(),
                                     .debugOutput = _debug.get(),
                                     .systemFolder = "C:\\Windows\\System32"};
  }

  void TearDown() override {
    CloseReconnectHold(state);
    if (_capture >= 0) ::close(_capture);
    // The port's clean end takes its table, inside the namespace its context belongs to.
    if (_client) _client->runInside([&] { _wfp.reset(); });
  }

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

  // The outgoing frames queued on the physical link since the last drain, each as its
  // protocol and destination ("UDP 100.64.7.80:443"); link noise (ARP, neighbour discovery)
  // is left out.
  std::vector<std::string> drainOut() {
    std::vector<std::string> seen;
    const testing::live::CaptureRule rule{.node = "192.0.2.255", .nodePort = 9};
    std::uint8_t frame[65536];
    for (;;) {
      sockaddr_ll from{};
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(_capture, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) break;
      if (from.sll_pkttype != PACKET_OUTGOING) continue;
      const auto kind = testing::live::classifyFrame(frame, static_cast<std::size_t>(n), true, rule);
      if (kind == "noise") continue;
      const auto protocolEnd = kind.find(' ', 5);
      const auto arrow = kind.find(" -> ");
      seen.push_back(protocolEnd == std::string::npos || arrow == std::string::npos
                         ? kind
                         : kind.substr(5, protocolEnd - 5) + " " + kind.substr(arrow + 4));
    }
    return seen;
  }

  // A datagram to address:port from a socket of the client namespace, the program's own when
  // `program`; the send's errno (0 when it was sent).
  int sendUdp(const char* address, std::uint16_t port, bool program) {
    auto fd = _client->socket(AF_INET, SOCK_DGRAM);
    if (!fd) return -1;
    if (program && !toolkit::io::net::markProgramSocket(*fd)) {
      ::close(*fd);
      return -2;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    const char datagram[] = "datagram";
    const auto sent = ::sendto(*fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const int result = sent < 0 ? errno : 0;
    ::close(*fd);
    return result;
  }

  std::unique_ptr<NetworkNamespace> _client;
  std::unique_ptr<NetworkNamespace> _peer;
  std::unique_ptr<pw::WfpPort> _wfp;
  std::unique_ptr<pw::TimerQueuePort> _timers = pw::makeLinuxTimerQueuePort();
  std::unique_ptr<pw::IdentityPort> _identity = pw::makeLinuxIdentityPort();
  std::unique_ptr<pw::DebugOutputPort> _debug = pw::makeLinuxDebugOutputPort();
  int _capture = -1;
  ReconnectHoldState state;
};

TEST_F(ReconnectHoldNftTest, OnlyTheProgramsOwnSocketsAndTheNodeLeaveWhileTheHoldIsArmed) {
  std::string what;
  ASSERT_EQ(ArmReconnectHold(state, {*IpAddress::parse(kNode)}, 30000, 1, false, what), 0u) << what;

  // The program's sockets (the app's requests, its engines') reach any address; any other
  // socket reaches the node alone.
  EXPECT_EQ(sendUdp(kOutside, 443, true), 0);
  EXPECT_EQ(sendUdp(kOutside, 53, true), 0);
  EXPECT_EQ(sendUdp(kNode, 51820, false), 0);
  EXPECT_EQ(sendUdp(kOutside, 443, false), EPERM);
  EXPECT_EQ(sendUdp(kOutside, 53, false), EPERM);
  EXPECT_EQ(drainOut(), (std::vector<std::string>{"UDP " + std::string(kOutside) + ":443",
                                                  "UDP " + std::string(kOutside) + ":53",
                                                  "UDP " + std::string(kNode) + ":51820"}));

  // The release removes the filters: every socket leaves again.
  ReleaseReconnectHold(state, "released by the app", true, 1);
  EXPECT_EQ(sendUdp(kOutside, 443, false), 0);
  EXPECT_EQ(drainOut(), std::vector<std::string>{"UDP " + std::string(kOutside) + ":443"});
}

}  // namespace
}  // namespace korvel::runner
