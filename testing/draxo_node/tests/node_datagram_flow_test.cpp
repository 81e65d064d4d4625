// Datagram flows through the node: UDP to a loopback echo server, the node's DNS service
// (forwarded to the resolver its settings name) and ICMP echo answered by the node itself.

#include "testing/draxo_node/tests/node_test_support.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace korvel::testing::draxo_node {
namespace {

using draxo::Type;

std::uint16_t onesComplementSum(crypto::ByteView bytes, std::uint32_t sum = 0) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += static_cast<std::uint32_t>((bytes[i] << 8) | bytes[i + 1]);
  if (bytes.size() % 2) sum += static_cast<std::uint32_t>(bytes.back() << 8);
  while (sum > 0xffff) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(sum);
}

// The ICMPv6 pseudo-header of ::1 to ::1 for a message of `length` bytes.
crypto::Bytes loopbackPseudoHeader(std::size_t length) {
  crypto::Bytes header(40, 0);
  header[15] = 1;
  header[31] = 1;
  header[34] = static_cast<std::uint8_t>(length >> 8);
  header[35] = static_cast<std::uint8_t>(length);
  header[39] = 58;
  return header;
}

crypto::Bytes echoRequest(bool ipv6) {
  crypto::Bytes message = {static_cast<std::uint8_t>(ipv6 ? 128 : 8), 0, 0, 0, 0x12, 0x34, 0x00, 0x07};
  const auto data = pattern(56, 3);
  message.insert(message.end(), data.begin(), data.end());
  std::uint16_t sum = ipv6 ? onesComplementSum(loopbackPseudoHeader(message.size())) : 0;
  sum = onesComplementSum(message, sum);
  const auto checksum = static_cast<std::uint16_t>(~sum);
  message[2] = static_cast<std::uint8_t>(checksum >> 8);
  message[3] = static_cast<std::uint8_t>(checksum);
  return message;
}

void expectEchoReply(const crypto::Bytes& request, crypto::ByteView reply, bool ipv6) {
  ASSERT_EQ(reply.size(), request.size());
  EXPECT_EQ(reply[0], ipv6 ? 129 : 0);
  EXPECT_EQ(reply[1], 0);
  EXPECT_TRUE(std::equal(reply.begin() + 4, reply.end(), request.begin() + 4));  // id, sequence, data
  const std::uint16_t sum = onesComplementSum(reply, ipv6 ? onesComplementSum(loopbackPseudoHeader(reply.size())) : 0);
  EXPECT_EQ(sum, 0xffff) << "the reply's checksum does not hold";
}

class DraxoNodeDatagramTest : public DraxoNodeTest {
 protected:
  NodeSettings nodeSettings() const override {
    NodeSettings settings;
    // The UDP echo server stands in for the resolver: a query comes back as its answer.
    settings.resolver = "127.0.0.1:" + std::to_string(echo.port());
    return settings;
  }
  UdpEchoServer echo;
};

TEST_F(DraxoNodeDatagramTest, AnswersUdpDnsServiceAndIcmpEchoFlows) {
  ASSERT_TRUE(echo.ok());
  auto link = establishedLink();
  ASSERT_TRUE(link);

  draxo::Endpoint udp;
  udp.Host = "127.0.0.1";
  udp.Port = echo.port();
  draxo::Endpoint dns;
  dns.DNSService = true;
  dns.Port = 53;
  draxo::Endpoint icmp4;
  icmp4.ICMPEcho = true;
  icmp4.Host = "127.0.0.1";
  icmp4.Port = 1;
  draxo::Endpoint icmp6 = icmp4;
  icmp6.Host = "::1";

  const auto udpPayload = pattern(1200, 11);
  const crypto::Bytes query = {0xab, 0xcd, 0x01, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 3, 'c', 'o', 'm', 0, 0, 1, 0, 1};
  const auto ping4 = echoRequest(false);
  const auto ping6 = echoRequest(true);
  struct Case {
    const char* name;
    draxo::Endpoint destination;
    crypto::Bytes datagram;
    std::function<void(crypto::ByteView)> check;
  };
  const std::vector<Case> cases = {
      {"udp to a loopback echo server", udp, udpPayload,
       [&](crypto::ByteView got) { EXPECT_TRUE(std::equal(got.begin(), got.end(), udpPayload.begin(), udpPayload.end())); }},
      {"the DNS service, forwarded to the resolver", dns, query,
       [&](crypto::ByteView got) { EXPECT_TRUE(std::equal(got.begin(), got.end(), query.begin(), query.end())); }},
      {"ICMP echo over IPv4", icmp4, ping4, [&](crypto::ByteView got) { expectEchoReply(ping4, got, false); }},
      {"ICMP echo over IPv6", icmp6, ping6, [&](crypto::ByteView got) { expectEchoReply(ping6, got, true); }},
  };
  std::uint64_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(link->send(makeFrame(Type::OpenUDP, id, endpointBytes(c.destination))));
    auto opened = link->receiveSkippingCredit();
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_EQ(opened->Type, Type::OpenOK) << "code " << (opened->Type == Type::OpenErr ? codeOf(*opened).value() : 0);
    EXPECT_EQ(opened->FlowID, id);
    EXPECT_LT(opened->Payload.view()[0], 3);  // a bound IPv4 or IPv6 address
    for (int round = 0; round < 2; ++round) {
      ASSERT_FALSE(link->send(makeFrame(Type::Datagram, id, c.datagram)));
      auto answer = link->receiveSkippingCredit();
      ASSERT_TRUE(answer) << answer.error();
      ASSERT_EQ(answer->Type, Type::Datagram);
      EXPECT_EQ(answer->FlowID, id);
      c.check(answer->Payload.view());
    }
    // An abortive end: the node answers the Reset with Close.
    ASSERT_FALSE(link->send(codeFrame(Type::Reset, id, draxo::Normal)));
    auto closed = link->receiveSkippingCredit();
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_EQ(closed->Type, Type::Close);
    EXPECT_EQ(closed->FlowID, id);
    id += 2;
  }
}

// Datagrams that queue up in the node for one UDP destination still go out one by one:
// each comes back as it was sent, none joined to the next.
TEST_F(DraxoNodeDatagramTest, SendsABurstOfDatagramsOneByOne) {
  ASSERT_TRUE(echo.ok());
  auto link = establishedLink();
  ASSERT_TRUE(link);
  draxo::Endpoint udp;
  udp.Host = "127.0.0.1";
  udp.Port = echo.port();
  ASSERT_FALSE(link->send(makeFrame(Type::OpenUDP, 1, endpointBytes(udp))));
  auto opened = link->receiveSkippingCredit();
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->Type, Type::OpenOK);

  constexpr std::size_t kBurst = 16;
  std::vector<crypto::Bytes> sent;
  for (std::size_t i = 0; i < kBurst; ++i) sent.push_back(pattern(100 + 37 * i, static_cast<unsigned>(i + 1)));
  for (const auto& datagram : sent) ASSERT_FALSE(link->send(makeFrame(Type::Datagram, 1, datagram)));
  std::vector<crypto::Bytes> answers;
  while (answers.size() < kBurst) {
    auto answer = link->receiveSkippingCredit();
    ASSERT_TRUE(answer) << answer.error() << " after " << answers.size() << " answers";
    ASSERT_EQ(answer->Type, Type::Datagram);
    const auto bytes = answer->Payload.view();
    answers.emplace_back(bytes.begin(), bytes.end());
  }
  // Loopback keeps them in order; sorted all the same, so that only the joining shows.
  std::sort(answers.begin(), answers.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  EXPECT_TRUE(answers == sent);
}

}  // namespace
}  // namespace korvel::testing::draxo_node
