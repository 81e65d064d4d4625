// The harness without any stack: the namespace's kernel is reached through the TUN
// device, and a datagram it sends comes back to it when its addresses are swapped, in
// either IP version, as soon as the namespace is made.

#include "platform/wintun/failure.h"
#include "testing/netns/tun_namespace.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::testing::netns {
namespace {

using namespace std::chrono_literals;

// Swaps source and destination address and port of a UDP packet of either IP version in
// place. The sums the checksums cover stay the same, so every checksum stays right.
void swapUdp(std::span<std::byte> p) {
  const bool v4 = (std::to_integer<unsigned>(p[0]) >> 4) == 4;
  const std::size_t source = v4 ? 12 : 8;
  const std::size_t length = v4 ? 4 : 16;
  const std::size_t udp = v4 ? (std::to_integer<unsigned>(p[0]) & 0xf) * 4 : 40;
  for (std::size_t i = 0; i < length; ++i) std::swap(p[source + i], p[source + length + i]);
  for (std::size_t i = 0; i < 2; ++i) std::swap(p[udp + i], p[udp + 2 + i]);
}

bool isUdp(std::span<const std::byte> p, bool v6) {
  if (p.empty() || (std::to_integer<unsigned>(p[0]) >> 4) != (v6 ? 6u : 4u)) return false;
  return v6 ? p.size() > 48 && p[6] == std::byte{17} : p.size() > 28 && p[9] == std::byte{17};
}

// The next UDP packet of the version the kernel sent into the TUN (skipping its other
// traffic).
std::optional<std::vector<std::byte>> nextUdp(platform::wintun::Session& session, bool v6) {
  const std::array<platform::wintun::WaitHandle, 1> handles{session.readWaitEvent()};
  for (int i = 0; i < 100; ++i) {
    auto received = session.receivePacket();
    if (!received) {
      (void)platform::wintun::waitAny(handles, 100ms);
      continue;
    }
    std::vector<std::byte> bytes(received->bytes.begin(), received->bytes.end());
    session.releaseReceivePacket(*received);
    if (isUdp(bytes, v6)) return bytes;
  }
  return std::nullopt;
}

class TunNamespaceFamilies : public ::testing::TestWithParam<bool> {};

// The datagram goes back at once: the namespace is ready only when each of its addresses
// takes packets, while an IPv6 address sends before the kernel takes packets to it.
TEST_P(TunNamespaceFamilies, TheKernelInsideIsReachedThroughTheDescriptorBothWays) {
  const bool v6 = GetParam();
  std::string nsName;
  std::string device;
  {
    auto tun = TunNamespace::create();
    if (!tun) KORVEL_PEER_UNAVAILABLE(tun.error().message());
    nsName = (*tun)->ns().name();
    device = (*tun)->device();
    EXPECT_TRUE(std::filesystem::exists("/run/netns/" + nsName));
    // The device left our namespace and lives in the test's.
    EXPECT_EQ(::if_nametoindex(device.c_str()), 0u);
    auto fd = (*tun)->ns().socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM);
    ASSERT_TRUE(fd) << fd.error();
    sockaddr_storage to{};
    socklen_t toLength = 0;
    if (v6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(9999);
      ::inet_pton(AF_INET6, "2001:db8::5", &in6->sin6_addr);
      toLength = sizeof(sockaddr_in6);
    } else {
      auto* in = reinterpret_cast<sockaddr_in*>(&to);
      in->sin_family = AF_INET;
      in->sin_port = htons(9999);
      ::inet_pton(AF_INET, "203.0.113.5", &in->sin_addr);
      toLength = sizeof(sockaddr_in);
    }
    ASSERT_EQ(::connect(*fd, reinterpret_cast<sockaddr*>(&to), toLength), 0);
    const char hello[] = "through the tunnel";
    ASSERT_EQ(::send(*fd, hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));

    auto& session = *(*tun)->session();
    auto sent = nextUdp(session, v6);
    ASSERT_TRUE(sent) << "the kernel's datagram never came out of the TUN";
    swapUdp(*sent);
    auto room = session.allocateSendPacket(sent->size());
    ASSERT_TRUE(room);
    std::copy(sent->begin(), sent->end(), room->bytes.begin());
    ASSERT_FALSE(session.sendPacket(*room));

    pollfd p{*fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the swapped datagram never reached the socket";
    char back[64] = {};
    ASSERT_EQ(::recv(*fd, back, sizeof back, 0), static_cast<ssize_t>(sizeof hello));
    EXPECT_STREQ(back, hello);
    ::close(*fd);

    // Read only now, so that no command gives the kernel time before the datagram.
    auto shown = (*tun)->ns().ip({"-o", "address", "show", "dev", device});
    EXPECT_NE(shown.output.find("10.77.0.2/32"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("fd77::2/128"), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("fe80:"), std::string::npos) << shown.output;
  }
  EXPECT_FALSE(std::filesystem::exists("/run/netns/" + nsName));
}

INSTANTIATE_TEST_SUITE_P(TunNamespace, TunNamespaceFamilies, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "IPv6" : "IPv4"); });

}  // namespace
}  // namespace korvel::testing::netns
