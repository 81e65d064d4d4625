// UDP end to end: the namespace's kernel sends datagrams of every size (fragmented ones
// included) to the echo service behind the UDP forwarder and gets them back; a declined
// flow ends in a port unreachable that the kernel's socket reports.

#include "lib/netstack/e2e/e2e_fixture.h"

namespace korvel::netstack::e2e {
namespace {

class UdpThroughTun : public TunE2eTest {
 protected:
  // Sends one datagram on a connected socket and waits for one back.
  std::optional<std::vector<std::byte>> roundTrip(int fd, const std::vector<std::byte>& datagram) {
    if (::send(fd, datagram.data(), datagram.size(), 0) != static_cast<ssize_t>(datagram.size())) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count())) != 1) return std::nullopt;
    std::vector<std::byte> back(65536);
    const ssize_t n = ::recv(fd, back.data(), back.size(), 0);
    if (n < 0) return std::nullopt;
    back.resize(static_cast<std::size_t>(n));
    return back;
  }
};

TEST_F(UdpThroughTun, DatagramsOfEverySizeGoThereAndBack) {
  struct Case {
    const char* name;
    int domain;
    IpAddress destination;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      // 1472 fills one 1500-byte packet, 1473 needs two fragments, 65507 is the largest.
      {"IPv4", AF_INET, IpAddress::v4(192, 0, 2, 53), {1, 1472, 1473, 30000, 65507}},
      {"IPv6", AF_INET6, *IpAddress::parse("2001:db8::53"), {1, 1452, 1453, 40000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = socketInside(c.domain, SOCK_DGRAM);
    const auto to = socketAddress(c.destination, kUdpEchoPort);
    ASSERT_EQ(::connect(fd, to.get(), to.length), 0);
    int big = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    for (std::size_t size : c.sizes) {
      SCOPED_TRACE(size);
      const auto datagram = pattern(size, static_cast<std::uint32_t>(size));
      auto back = roundTrip(fd, datagram);
      ASSERT_TRUE(back) << std::strerror(errno);
      EXPECT_TRUE(*back == datagram);
    }
  }
  EXPECT_EQ(services->udpFlows.load(), 2u);  // one flow per socket
  EXPECT_GT(harness->stack().counters().ip.reassembled.value(), 0u);
  EXPECT_GT(harness->stack().counters().ip.fragmentsSent.value(), 0u);
}

TEST_F(UdpThroughTun, ADeclinedFlowIsRefusedWithAPortUnreachable) {
  const int fd = socketInside(AF_INET, SOCK_DGRAM);
  const auto to = socketAddress(IpAddress::v4(192, 0, 2, 99), 4444);
  ASSERT_EQ(::connect(fd, to.get(), to.length), 0);
  const char probe[] = "anyone there?";
  ASSERT_EQ(::send(fd, probe, sizeof probe, 0), static_cast<ssize_t>(sizeof probe));
  // The port unreachable surfaces as the socket's error.
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count())), 1);
  char buffer[64];
  EXPECT_EQ(::recv(fd, buffer, sizeof buffer, 0), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
  EXPECT_EQ(harness->stack().counters().udp.portUnreachable.value(), 1u);
  EXPECT_EQ(services->udpFlows.load(), 0u);
}

}  // namespace
}  // namespace korvel::netstack::e2e
