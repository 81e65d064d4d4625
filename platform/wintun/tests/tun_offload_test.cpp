// The TUN adapter's offloads against the Linux kernel in a namespace: what the kernel hands
// up once a session asks for offloads, and the large segments and open checksums it takes.
#include "lib/netstack/link/segment_offload.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "platform/wintun/failure.h"
#include "testing/netns/tun_namespace.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>

namespace korvel::platform::wintun {
namespace {

using namespace std::chrono_literals;
using netstack::GsoType;
using netstack::PacketBuffer;
using netstack::PacketOffload;
using netstack::testing::ip;
using netstack::testing::pattern;

constexpr std::uint8_t kAck = 0x10, kSyn = 0x02, kRst = 0x04;

struct Seen {
  std::vector<std::byte> bytes;
  PacketOffload offload;
};

// The first packet the session hands up that `match` takes, waiting at most 5 s for it.
std::optional<Seen> receiveMatching(Session& session, const std::function<bool(std::span<const std::byte>)>& match) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until) {
    auto packet = session.receivePacket();
    if (!packet) {
      if (!isFailure(packet.error(), FailureCode::noMoreItems)) return std::nullopt;
      const std::array<WaitHandle, 1> handles{session.readWaitEvent()};
      (void)waitAny(handles, 100ms);
      continue;
    }
    std::optional<Seen> seen;
    if (match(packet->bytes)) seen = Seen{{packet->bytes.begin(), packet->bytes.end()}, packet->offload};
    session.releaseReceivePacket(*packet);
    if (seen) return seen;
  }
  return std::nullopt;
}

bool isProtocol(std::span<const std::byte> p, std::uint8_t protocol) {
  return p.size() >= 28 && (std::to_integer<unsigned>(p[0]) >> 4) == 4 && std::to_integer<std::uint8_t>(p[9]) == protocol;
}

bool transportValid(std::span<const std::byte> p) {
  const std::size_t h = (std::to_integer<unsigned>(p[0]) & 0xf) * 4u;
  return netstack::transportChecksumValid(netstack::IpAddress::fromV4Bytes(p.subspan(12).first<4>()),
                                          netstack::IpAddress::fromV4Bytes(p.subspan(16).first<4>()),
                                          std::to_integer<std::uint8_t>(p[9]), p.subspan(h));
}

std::unique_ptr<testing::netns::TunNamespace> makeTun() {
  auto tun = testing::netns::TunNamespace::create();
  if (!tun) return nullptr;
  return std::move(*tun);
}

int udpSocketTo(testing::netns::TunNamespace& tun, std::uint16_t bindPort) {
  auto fd = tun.ns().socket(AF_INET, SOCK_DGRAM);
  if (!fd) return -1;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(bindPort);
  if (::bind(*fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9999);
  ::inet_pton(AF_INET, "203.0.113.5", &to.sin_addr);
  if (::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
  return *fd;
}

// Without offloads a session hands up whole checksums, as the target platform's ring; once
// it asks, the kernel leaves checksums open and says where they go.
TEST(TunOffload, ChecksumsStayOpenOnlyOnceTheSessionAsks) {
  auto tun = makeTun();
  if (!tun) KORVEL_PEER_UNAVAILABLE("cannot make a TUN namespace");
  Session& session = *tun->session();
  const int fd = udpSocketTo(*tun, 7001);
  ASSERT_GE(fd, 0);
  const auto isOurs = [](std::span<const std::byte> p) { return isProtocol(p, 17) && p[16] == std::byte{203}; };
  const char hello[] = "offloaded";

  ASSERT_EQ(::send(fd, hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));
  auto plain = receiveMatching(session, isOurs);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->offload.plain());
  EXPECT_TRUE(transportValid(plain->bytes));

  const Offloads granted = session.enableReceiveOffloads({.checksum = true, .tcpSegmentation = true});
  ASSERT_TRUE(granted.checksum && granted.tcpSegmentation) << "this kernel's TUN has TSO";
  EXPECT_TRUE(session.sendsOffloads());
  ASSERT_EQ(::send(fd, hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));
  auto open = receiveMatching(session, isOurs);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->offload, (PacketOffload{GsoType::none, 0, true, 20, 6}));
  EXPECT_FALSE(transportValid(open->bytes));
  ASSERT_TRUE(netstack::completeChecksum(open->bytes, open->offload));
  EXPECT_TRUE(transportValid(open->bytes));

  // Off again: whole checksums.
  EXPECT_EQ(session.enableReceiveOffloads({}), Offloads{});
  ASSERT_EQ(::send(fd, hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));
  auto again = receiveMatching(session, isOurs);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->offload.plain());
  EXPECT_TRUE(transportValid(again->bytes));
  ::close(fd);
}

// Leaves the TCP checksum of a whole IPv4 segment open (the pseudo-header's sum).
PacketOffload openTcpChecksum(PacketBuffer& p) {
  const auto sum = netstack::pseudoHeaderChecksum(netstack::IpAddress::fromV4Bytes(p.bytes().subspan(12).first<4>()),
                                                  netstack::IpAddress::fromV4Bytes(p.bytes().subspan(16).first<4>()),
                                                  netstack::kProtocolTcp, static_cast<std::uint32_t>(p.size() - 20))
                       .sum();
  netstack::store16(p.bytes(), 36, sum);
  return {GsoType::none, 0, true, 20, 16};
}

// The kernel answers a segment to a port nobody listens on with a reset, so a reset back
// shows it took the segment: its checksum (open, filled by the kernel) and its length.
TEST(TunOffload, KernelTakesOpenChecksumsAndLargeSegmentsInOneBatch) {
  auto tun = makeTun();
  if (!tun) KORVEL_PEER_UNAVAILABLE("cannot make a TUN namespace");
  Session& session = *tun->session();
  ASSERT_TRUE(session.sendsOffloads());
  const auto far = ip("203.0.113.5");
  const auto near = ip("10.77.0.2");

  // A SYN with its checksum left open.
  PacketBuffer syn = netstack::testing::tcpSegment(far, near, 5000, {}, kSyn, 41000);
  const PacketOffload synFacts = openTcpChecksum(syn);
  // Four ACK segments of one flow, merged into one large segment.
  std::vector<PacketBuffer> pieces;
  for (std::uint32_t i = 0; i < 4; ++i) {
    pieces.push_back(netstack::testing::tcpSegment(far, near, 9000 + 1000 * i, pattern(1000, i), kAck, 41001));
  }
  std::vector<std::span<const std::byte>> views;
  for (const auto& p : pieces) views.push_back(p.bytes());
  const auto runs = netstack::planLargeSegments(views);
  ASSERT_EQ(runs.size(), 1u);
  std::vector<std::byte> large(runs[0].size);
  netstack::writeLargeSegment(runs[0], views, large);

  // The same large segment to another port, its payload in pieces where they lie behind
  // its headers (as a segment whose payload stays in the send queue goes).
  std::vector<std::byte> inPieces(large);
  netstack::store16(inPieces, 20, 41002);  // its source port
  const PacketOffload& facts = runs[0].offload;
  const std::size_t headers = facts.checksumStart + 20;
  // (The open checksum's seed holds no port.)
  const std::span<const std::byte> all(inPieces);
  const std::span<const std::byte> pieces3[] = {all.subspan(headers, 1), all.subspan(headers + 1, 2500),
                                                all.subspan(headers + 2501)};

  const OutboundPacket batch[] = {
      {syn.bytes(), synFacts}, {large, runs[0].offload}, {all.first(headers), facts, pieces3}};
  EXPECT_EQ(batch[2].size(), inPieces.size());
  ASSERT_FALSE(session.sendPackets(batch));

  const auto resetTo = [](std::uint16_t port) {
    return [port](std::span<const std::byte> p) {
      return isProtocol(p, 6) && netstack::ByteView(p).u16(22) == port && (netstack::ByteView(p).u8(33) & kRst) != 0;
    };
  };
  auto synReset = receiveMatching(session, resetTo(41000));
  ASSERT_TRUE(synReset) << "the SYN with an open checksum was dropped";
  EXPECT_EQ(netstack::ByteView(synReset->bytes).u32(28), 5001u) << "the reset acknowledges the SYN";
  auto largeReset = receiveMatching(session, resetTo(41001));
  ASSERT_TRUE(largeReset) << "the large segment was dropped";
  // The reset takes the segment's acknowledgment as its sequence number.
  EXPECT_EQ(netstack::ByteView(largeReset->bytes).u32(24), 1000u);
  auto piecesReset = receiveMatching(session, resetTo(41002));
  ASSERT_TRUE(piecesReset) << "the large segment in pieces was dropped";
  EXPECT_EQ(netstack::ByteView(piecesReset->bytes).u32(24), 1000u);
}

// A UDP large segment written with its facts arrives as its datagrams.
TEST(TunOffload, KernelCutsAUdpLargeSegmentIntoItsDatagrams) {
  auto tun = makeTun();
  if (!tun) KORVEL_PEER_UNAVAILABLE("cannot make a TUN namespace");
  Session& session = *tun->session();
  const int fd = udpSocketTo(*tun, 7002);
  ASSERT_GE(fd, 0);
  PacketBuffer large = netstack::testing::udpPacket(ip("203.0.113.5"), 9999, ip("10.77.0.2"), 7002, pattern(1500));
  // A whole checksum over the whole segment is no use to the pieces: it is left open.
  const auto sum = netstack::pseudoHeaderChecksum(ip("203.0.113.5"), ip("10.77.0.2"), netstack::kProtocolUdp, 1508).sum();
  netstack::store16(large.bytes(), 26, sum);
  const OutboundPacket open[] = {{large.bytes(), {GsoType::udp, 500, true, 20, 6}}};
  ASSERT_FALSE(session.sendPackets(open));
  for (int i = 0; i < 3; ++i) {
    pollfd wait{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 5000), 1) << "datagram " << i << " never came";
    std::array<std::byte, 2048> got{};
    EXPECT_EQ(::recv(fd, got.data(), got.size(), 0), 500) << i;
  }
  ::close(fd);
}

}  // namespace
}  // namespace korvel::platform::wintun
