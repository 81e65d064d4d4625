// The bridge on an in-memory adapter (no namespace, no root): packets cross both ways
// between the adapter's session and a real stack, kernel noise stays out, and stop()
// wakes the pump and ends both directions.

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/time/system_clock.h"
#include "platform/wintun/memory_adapter_library.h"
#include "testing/netns/tun_bridge.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvel::testing::netns {
namespace {

using namespace std::chrono_literals;

// An IPv4 UDP datagram (no UDP checksum, which IPv4 allows) from 10.77.0.2:5000.
std::vector<std::byte> udpPacket(std::array<std::uint8_t, 4> destination, std::uint16_t port) {
  std::vector<std::byte> p(28 + 4);
  auto set = [&](std::size_t i, unsigned v) { p[i] = static_cast<std::byte>(v); };
  set(0, 0x45);
  set(3, static_cast<unsigned>(p.size()));
  set(8, 64);
  set(9, 17);
  set(12, 10), set(13, 77), set(14, 0), set(15, 2);
  for (std::size_t i = 0; i < 4; ++i) set(16 + i, destination[i]);
  const std::uint16_t sum = netstack::internetChecksum(std::span(p).first(20));
  set(10, sum >> 8), set(11, sum & 0xff);
  set(20, 5000 >> 8), set(21, 5000 & 0xff), set(22, port >> 8), set(23, port & 0xff);
  set(25, 12);
  return p;
}

// Polls `done` (which may consume what it finds) until it holds; the bound is a hang guard.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 4000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(TunBridge, CarriesPacketsBothWaysAndKeepsNoiseFromTheStack) {
  platform::wintun::MemoryAdapterLibrary library;
  auto adapter = library.createAdapter("bridge", platform::wintun::kTunnelType, std::nullopt);
  ASSERT_TRUE(adapter);
  auto session = (*adapter)->startSession(platform::wintun::kMinRingCapacity);
  ASSERT_TRUE(session);
  auto device = library.device("bridge");

  runtime::Runtime rt(time::SystemClock::instance());
  auto link = std::make_shared<netstack::ChannelLink>();
  netstack::Stack::Options options;
  options.link = link;
  options.transports.push_back(netstack::UdpProtocol::factory());
  auto stack = netstack::Stack::create(rt, std::move(options));
  auto bridge = TunBridge::start(rt, *session, link, {});
  ASSERT_TRUE(bridge);

  // To a port nobody serves: the stack's port unreachable comes back out of the adapter.
  ASSERT_TRUE(device->systemSend(udpPacket({192, 0, 2, 1}, 9999)));
  // Multicast noise: dropped before the stack.
  ASSERT_TRUE(device->systemSend(udpPacket({224, 0, 0, 251}, 5353)));
  std::optional<std::vector<std::byte>> answer;
  ASSERT_TRUE(eventually([&] { return (answer = device->systemReceive()).has_value(); }));
  ASSERT_GE(answer->size(), 28u);
  EXPECT_EQ((*answer)[9], std::byte{1});    // ICMP
  EXPECT_EQ((*answer)[12], std::byte{192});  // from the address the application addressed
  EXPECT_EQ((*answer)[20], std::byte{3});   // destination unreachable
  EXPECT_EQ((*answer)[21], std::byte{3});   // port unreachable
  ASSERT_TRUE(eventually([&] { return (*bridge)->stats().noise == 1; }));
  const auto stats = (*bridge)->stats();
  EXPECT_EQ(stats.toStack, 1u);
  EXPECT_EQ(stats.toKernel, 1u);
  EXPECT_EQ(stack->counters().udp.portUnreachable.value(), 1u);

  // Returns only once both directions have ended (the test's hang guard is CTest's).
  (*bridge)->stop();
  stack->stop();
  link->close();
}

}  // namespace
}  // namespace korvel::testing::netns
