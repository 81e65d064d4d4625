// ICMP echo end to end: the stack never answers a ping itself, so the kernel's ping
// through the TUN gets a reply only when the ICMP hook gives one.

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/e2e/e2e_fixture.h"
#include "lib/netstack/icmp/icmp_messages.h"

namespace korvel::netstack::e2e {
namespace {

// A hook that answers every echo request from the address it was sent to, as a relay
// that got the reply would; counts what it answered.
IcmpHook echoAnsweringHook(std::weak_ptr<Stack> weakStack, std::shared_ptr<std::atomic<int>> answered) {
  return [weakStack, answered](const NetworkPacket& packet) {
    auto stack = weakStack.lock();
    if (!stack || !isEchoRequest(packet)) return false;
    const auto request = packet.transport();
    auto payload = PacketBuffer::copyOf(request, PacketBuffer::kHeadroom);
    auto bytes = payload.bytes();
    const bool v6 = packet.version() == IpVersion::v6;
    bytes[0] = std::byte{v6 ? kIcmpV6EchoReply : kIcmpV4EchoReply};
    bytes[2] = bytes[3] = std::byte{0};
    const std::uint16_t sum = v6 ? transportChecksum(packet.destination, packet.source, kProtocolIcmpV6, bytes)
                                 : internetChecksum(bytes);
    bytes[2] = static_cast<std::byte>(sum >> 8);
    bytes[3] = static_cast<std::byte>(sum & 0xff);
    OutboundTransport reply;
    reply.source = packet.destination;
    reply.destination = packet.source;
    reply.protocol = v6 ? kProtocolIcmpV6 : kProtocolIcmpV4;
    reply.payload = std::move(payload);
    if (!stack->sendTransport(std::move(reply))) answered->fetch_add(1);
    return true;
  };
}

class IcmpThroughTun : public TunE2eTest {
 protected:
  // Sends one ping from a kernel ping socket inside the namespace; answers the socket.
  int sendPing(int domain, const IpAddress& destination) {
    const int protocol = domain == AF_INET ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
    const int fd = socketInside(domain, SOCK_DGRAM, protocol);
    if (fd < 0) return -1;
    std::byte echo[kEchoSize] = {};
    echo[0] = std::byte{domain == AF_INET ? kIcmpV4EchoRequest : kIcmpV6EchoRequest};
    echo[7] = std::byte{1};  // sequence 1; the kernel sets identifier and checksum
    const auto to = socketAddress(destination, 0);
    if (::sendto(fd, echo, sizeof echo, 0, to.get(), to.length) != static_cast<ssize_t>(sizeof echo)) {
      ADD_FAILURE() << "ping send: " << std::strerror(errno);
      return -1;
    }
    return fd;
  }
  // True when the echo reply reached the ping socket within `wait`.
  bool replied(int fd, int domain, std::chrono::milliseconds wait) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
    std::byte reply[64];
    const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
    const std::uint8_t expected = domain == AF_INET ? kIcmpV4EchoReply : kIcmpV6EchoReply;
    return n == static_cast<ssize_t>(kEchoSize) && reply[0] == std::byte{expected};
  }
  static constexpr std::size_t kEchoSize = 16;
};

TEST_F(IcmpThroughTun, WithoutAHookPingsGoUnanswered) {
  const struct {
    int domain;
    IpAddress destination;
  } cases[] = {{AF_INET, IpAddress::v4(198, 51, 100, 1)}, {AF_INET6, *IpAddress::parse("2001:db8::1")}};
  std::uint64_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination.toString());
    const int fd = sendPing(c.domain, c.destination);
    ++seen;
    // Once the stack has seen the request (hang guard), a reply would already be on its
    // way; the short wait after it can only make the check weaker on a slow machine,
    // never fail it wrongly.
    ASSERT_TRUE(eventually([&] { return harness->stack().counters().icmp.echoRequestsIgnored.value() >= seen; }));
    EXPECT_FALSE(replied(fd, c.domain, 200ms));
  }
}

TEST_F(IcmpThroughTun, AHookThatAnswersMakesPingWork) {
  auto answered = std::make_shared<std::atomic<int>>(0);
  harness->stack().setIcmpHook(echoAnsweringHook(harness->stackPtr(), answered));
  EXPECT_TRUE(replied(sendPing(AF_INET, IpAddress::v4(198, 51, 100, 1)), AF_INET, kHangGuard));
  EXPECT_TRUE(replied(sendPing(AF_INET6, *IpAddress::parse("2001:db8::1")), AF_INET6, kHangGuard));
  // The hook counts after its reply is on the way, so the count may trail the reply.
  EXPECT_TRUE(eventually([&] {
    return answered->load() == 2 && harness->stack().counters().icmp.hookConsumed.value() == 2u;
  }));
  EXPECT_EQ(answered->load(), 2);
  EXPECT_EQ(harness->stack().counters().icmp.echoRequestsIgnored.value(), 0u);
  EXPECT_EQ(harness->stack().counters().icmp.hookConsumed.value(), 2u);
}

}  // namespace
}  // namespace korvel::netstack::e2e
