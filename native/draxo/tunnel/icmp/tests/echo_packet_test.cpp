#include "native/draxo/tunnel/icmp/echo_packet.h"

#include "lib/netstack/checksum/checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::tunnel {
namespace {

using netstack::IpAddress;

IpAddress ip(const char* text) { return *IpAddress::parse(text); }

std::uint16_t u16(const std::vector<std::byte>& b, std::size_t i) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(b[i]) << 8 | static_cast<unsigned>(b[i + 1]));
}

// An echo message: type, code 0, checksum left 0, id, sequence, then `data` bytes.
std::vector<std::byte> echoMessage(std::uint8_t type, std::uint16_t id, std::uint16_t seq, std::size_t data) {
  std::vector<std::byte> m(8 + data);
  m[0] = std::byte{type};
  m[4] = std::byte(id >> 8);
  m[5] = std::byte(id & 0xff);
  m[6] = std::byte(seq >> 8);
  m[7] = std::byte(seq & 0xff);
  for (std::size_t i = 0; i < data; ++i) m[8 + i] = std::byte((i * 13 + 5) & 0xff);
  return m;
}

std::vector<std::byte> v4Packet(const IpAddress& src, const IpAddress& dst, std::vector<std::byte> message,
                                std::uint16_t flags = 0, std::uint8_t protocol = 1) {
  std::vector<std::byte> p(20);
  p[0] = std::byte{0x45};
  const std::size_t total = 20 + message.size();
  p[2] = std::byte(total >> 8);
  p[3] = std::byte(total & 0xff);
  p[6] = std::byte(flags >> 8);
  p[7] = std::byte(flags & 0xff);
  p[8] = std::byte{64};
  p[9] = std::byte{protocol};
  std::copy(src.bytes().begin(), src.bytes().end(), p.begin() + 12);
  std::copy(dst.bytes().begin(), dst.bytes().end(), p.begin() + 16);
  p.insert(p.end(), message.begin(), message.end());
  return p;
}

std::vector<std::byte> v6Packet(const IpAddress& src, const IpAddress& dst, std::vector<std::byte> message,
                                std::uint8_t next = 58) {
  std::vector<std::byte> p(40);
  p[0] = std::byte{0x60};
  p[4] = std::byte(message.size() >> 8);
  p[5] = std::byte(message.size() & 0xff);
  p[6] = std::byte{next};
  p[7] = std::byte{64};
  std::copy(src.bytes().begin(), src.bytes().end(), p.begin() + 8);
  std::copy(dst.bytes().begin(), dst.bytes().end(), p.begin() + 24);
  p.insert(p.end(), message.begin(), message.end());
  return p;
}

TEST(EchoRequestTest, RelayableRequestsAreRecognised) {
  const auto v4 = v4Packet(ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(8, 0x1234, 1, 16));
  auto got = parseEchoRequest(v4);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->v6);
  EXPECT_EQ(got->source, ip("10.0.0.2"));
  EXPECT_EQ(got->destination, ip("203.0.113.9"));
  EXPECT_EQ(got->id, 0x1234);
  EXPECT_EQ(got->message.size(), 24u);

  const auto v6 = v6Packet(ip("fd00::2"), ip("2001:db8::9"), echoMessage(128, 7, 1, 0));
  got = parseEchoRequest(v6);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->v6);
  EXPECT_EQ(got->destination, ip("2001:db8::9"));
  EXPECT_EQ(got->id, 7);

  // Only the don't-fragment flag set: still relayed. Private destinations count as global.
  EXPECT_TRUE(parseEchoRequest(v4Packet(ip("10.0.0.2"), ip("192.168.1.1"), echoMessage(8, 1, 1, 8), 0x4000)));
  // The longest message taken.
  EXPECT_TRUE(parseEchoRequest(v4Packet(ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(8, 1, 1, 1232 - 8))));
}

TEST(EchoRequestTest, OtherPacketsGoOnToTheStack) {
  const struct {
    const char* what;
    std::vector<std::byte> packet;
  } cases[] = {
      {"loopback", v4Packet(ip("10.0.0.2"), ip("127.0.0.1"), echoMessage(8, 1, 1, 8))},
      {"link-local", v4Packet(ip("10.0.0.2"), ip("169.254.1.1"), echoMessage(8, 1, 1, 8))},
      {"multicast", v4Packet(ip("10.0.0.2"), ip("224.0.0.1"), echoMessage(8, 1, 1, 8))},
      {"broadcast", v4Packet(ip("10.0.0.2"), ip("255.255.255.255"), echoMessage(8, 1, 1, 8))},
      {"unspecified", v4Packet(ip("10.0.0.2"), ip("0.0.0.0"), echoMessage(8, 1, 1, 8))},
      {"v6 loopback", v6Packet(ip("fd00::2"), ip("::1"), echoMessage(128, 1, 1, 8))},
      {"v6 link-local", v6Packet(ip("fd00::2"), ip("fe80::1"), echoMessage(128, 1, 1, 8))},
      {"v6 multicast", v6Packet(ip("fd00::2"), ip("ff02::1"), echoMessage(128, 1, 1, 8))},
      {"1233-byte message", v4Packet(ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(8, 1, 1, 1233 - 8))},
      {"more fragments", v4Packet(ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(8, 1, 1, 8), 0x2000)},
      {"fragment offset", v4Packet(ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(8, 1, 1, 8), 0x0001)},
      {"echo reply", v4Packet(ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(0, 1, 1, 8))},
      {"not ICMP", v4Packet(ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(8, 1, 1, 8), 0, 17)},
      {"v6 extension header", v6Packet(ip("fd00::2"), ip("2001:db8::9"), echoMessage(128, 1, 1, 8), 0)},
      {"v6 v4 type", v6Packet(ip("fd00::2"), ip("2001:db8::9"), echoMessage(8, 1, 1, 8))},
      {"short", std::vector<std::byte>(24, std::byte{0x45})},
      {"version 5", std::vector<std::byte>(60, std::byte{0x55})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parseEchoRequest(c.packet));
  }
  auto coded = echoMessage(8, 1, 1, 8);
  coded[1] = std::byte{1};
  EXPECT_FALSE(parseEchoRequest(v4Packet(ip("10.0.0.2"), ip("203.0.113.9"), coded)));
}

TEST(EchoReplyTest, AnIPv4ReplyCarriesTheRightFieldsAndChecksums) {
  // An odd data length exercises the padded last byte.
  auto message = echoMessage(0, 0x4242, 9, 13);
  message[2] = std::byte{0xde};  // whatever checksum the node sent is replaced
  const auto reply = buildEchoReply(false, ip("10.0.0.2"), ip("203.0.113.9"), message);
  ASSERT_TRUE(reply);
  const auto& p = *reply;
  ASSERT_EQ(p.size(), 20 + message.size());
  EXPECT_EQ(p[0], std::byte{0x45});
  EXPECT_EQ(p[1], std::byte{0});
  EXPECT_EQ(u16(p, 2), p.size());
  EXPECT_EQ(u16(p, 4), 0);
  EXPECT_EQ(u16(p, 6), 0);
  EXPECT_EQ(p[8], std::byte{64});
  EXPECT_EQ(p[9], std::byte{1});
  EXPECT_EQ(*IpAddress::fromBytes(std::span(p).subspan(12, 4)), ip("203.0.113.9"));
  EXPECT_EQ(*IpAddress::fromBytes(std::span(p).subspan(16, 4)), ip("10.0.0.2"));
  // A header or message with a right checksum sums to zero.
  EXPECT_EQ(netstack::internetChecksum(std::span(p).first(20)), 0);
  EXPECT_EQ(netstack::internetChecksum(std::span(p).subspan(20)), 0);
  EXPECT_EQ(u16(p, 24), 0x4242);
  EXPECT_EQ(u16(p, 26), 9);
  EXPECT_TRUE(std::equal(message.begin() + 8, message.end(), p.begin() + 28));
}

TEST(EchoReplyTest, AnIPv6ReplyCarriesTheRightFieldsAndChecksum) {
  const auto message = echoMessage(129, 0x0102, 3, 21);
  const auto local = ip("fd00::2");
  const auto peer = ip("2001:db8::9");
  const auto reply = buildEchoReply(true, local, peer, message);
  ASSERT_TRUE(reply);
  const auto& p = *reply;
  ASSERT_EQ(p.size(), 40 + message.size());
  EXPECT_EQ(p[0], std::byte{0x60});
  EXPECT_EQ(p[1], std::byte{0});
  EXPECT_EQ(u16(p, 2), 0);
  EXPECT_EQ(u16(p, 4), message.size());
  EXPECT_EQ(p[6], std::byte{58});
  EXPECT_EQ(p[7], std::byte{64});
  EXPECT_EQ(*IpAddress::fromBytes(std::span(p).subspan(8, 16)), peer);
  EXPECT_EQ(*IpAddress::fromBytes(std::span(p).subspan(24, 16)), local);
  const auto icmp = std::span(p).subspan(40);
  EXPECT_TRUE(netstack::transportChecksumValid(peer, local, 58, icmp));
  EXPECT_EQ(u16(p, 42), checksumPseudoV6(peer, local, icmp));
}

TEST(EchoReplyTest, OnlyEchoRepliesOfTheFlowsVersionAreRebuilt) {
  EXPECT_FALSE(buildEchoReply(false, ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(3, 1, 1, 8)));
  EXPECT_FALSE(buildEchoReply(false, ip("10.0.0.2"), ip("203.0.113.9"), echoMessage(129, 1, 1, 8)));
  EXPECT_FALSE(buildEchoReply(true, ip("fd00::2"), ip("2001:db8::9"), echoMessage(0, 1, 1, 8)));
  EXPECT_FALSE(buildEchoReply(false, ip("10.0.0.2"), ip("203.0.113.9"), std::vector<std::byte>(7)));
}

}  // namespace
}  // namespace korvel::core::tunnel
