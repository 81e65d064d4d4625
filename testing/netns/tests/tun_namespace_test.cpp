// The harness without any stack: the namespace's kernel is reached through the TUN
// device, and a datagram it sends comes back to it when its addresses are swapped.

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

// Swaps source and destination address and port of an IPv4 UDP packet in place. The
// sums the checksums cover stay the same, so both checksums stay right.
void swapIpv4Udp(std::span<std::byte> p) {
  const std::size_t ihl = (std::to_integer<unsigned>(p[0]) & 0xf) * 4;
  for (std::size_t i = 0; i < 4; ++i) std::swap(p[12 + i], p[16 + i]);
  for (std::size_t i = 0; i < 2; ++i) std::swap(p[ihl + i], p[ihl + 2 + i]);
}

// The next UDP packet the kernel sent into the TUN (skipping its other traffic).
std::optional<std::vector<std::byte>> nextUdp(platform::wintun::Session& session) {
  const std::array<platform::wintun::WaitHandle, 1> handles{session.readWaitEvent()};
  for (int i = 0; i < 100; ++i) {
    auto received = session.receivePacket();
    if (!received) {
      (void)platform::wintun::waitAny(handles, 100ms);
      continue;
    }
    std::vector<std::byte> bytes(received->bytes.begin(), received->bytes.end());
    session.releaseReceivePacket(*received);
    if (bytes.size() > 28 && (std::to_integer<unsigned>(bytes[0]) >> 4) == 4 && bytes[9] == std::byte{17}) return bytes;
  }
  return std::nullopt;
}

TEST(TunNamespace, TheKernelInsideIsReachedThroughTheDescriptorBothWays) {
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
    auto shown = (*tun)->ns().ip({"-o", "address", "show", "dev", device});
    EXPECT_NE(shown.output.find("10.77.0.2/32"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("fd77::2/128"), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("fe80:"), std::string::npos) << shown.output;

    auto fd = (*tun)->ns().socket(AF_INET, SOCK_DGRAM);
    ASSERT_TRUE(fd) << fd.error();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9999);
    ::inet_pton(AF_INET, "203.0.113.5", &to.sin_addr);
    ASSERT_EQ(::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const char hello[] = "through the tunnel";
    ASSERT_EQ(::send(*fd, hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));

    auto& session = *(*tun)->session();
    auto sent = nextUdp(session);
    ASSERT_TRUE(sent) << "the kernel's datagram never came out of the TUN";
    swapIpv4Udp(*sent);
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
  }
  EXPECT_FALSE(std::filesystem::exists("/run/netns/" + nsName));
}

}  // namespace
}  // namespace korvel::testing::netns
