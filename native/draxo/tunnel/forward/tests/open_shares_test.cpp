// The opening share of a source: one program's slow dials or never-completed handshakes
// cannot take every opening place.
#include "native/draxo/tunnel/forward/open_shares.h"
#include "native/draxo/tunnel/packet/tests/tunnel_fixture.h"

#include <gtest/gtest.h>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;
using testing::bytesOfPacket;
using testing::ip;
using testing::TunnelFixture;

netstack::TransportEndpointId flowFrom(std::string_view source, std::uint16_t port) {
  return netstack::TransportEndpointId{ip("203.0.113.9"), 443, ip(source), port};
}

TEST(OpenShares, ASourceIsItsAddressAndPortRangeAndHoldsAtMostItsShare) {
  OpenShares shares(2);
  const auto a = OpenShares::sourceOf(flowFrom("10.77.0.2", 40000));
  EXPECT_EQ(OpenShares::sourceOf(flowFrom("10.77.0.2", 40959)), a);  // same range of 4096 ports
  const auto otherRange = OpenShares::sourceOf(flowFrom("10.77.0.2", 45000));
  const auto otherAddress = OpenShares::sourceOf(flowFrom("10.77.0.3", 40000));
  EXPECT_NE(otherRange, a);
  EXPECT_NE(otherAddress, a);

  EXPECT_TRUE(shares.tryEnter(a));
  EXPECT_TRUE(shares.tryEnter(a));
  EXPECT_FALSE(shares.tryEnter(a));
  EXPECT_TRUE(shares.tryEnter(otherRange));
  EXPECT_TRUE(shares.tryEnter(otherAddress));
  EXPECT_EQ(shares.refused(), 1u);
  shares.leave(a);
  EXPECT_EQ(shares.openingOf(a), 1u);
  EXPECT_TRUE(shares.tryEnter(a));

  OpenShares unbounded(0);
  for (int i = 0; i < 10000; ++i) EXPECT_TRUE(unbounded.tryEnter(a));
}

std::vector<std::byte> synFrom(std::string_view source, std::uint16_t port) {
  return bytesOfPacket(netstack::testing::tcpSegment(ip(source), ip("203.0.113.9"), 5000, {}, 0x02, port));
}

std::size_t resets(const testing::RecordingWriter& writer) {
  std::size_t n = 0;
  for (const auto& p : writer.packets()) {
    if (p.size() >= 40 && (static_cast<unsigned>(p[20 + 13]) & 0x04)) ++n;
  }
  return n;
}

// A program whose connects never reach their destination: past its share its new flows are
// refused at once, while another program's (another address, another port range) are
// still dialled; once its dials give up, its share is back.
TEST(TunnelOpenShares, SlowDialsOfOneSourceLeaveRoomForOthers) {
  TunnelSettings settings;
  settings.openSharePerSource = 4;
  TunnelFixture f(settings);
  f.dialer->holdDials();
  std::vector<std::vector<std::byte>> flood;
  for (std::uint16_t port = 40000; port < 40010; ++port) flood.push_back(synFrom("10.77.0.2", port));
  EXPECT_FALSE(f.inject(flood));
  EXPECT_EQ(f.dialer->dials().size(), 4u);
  EXPECT_EQ(resets(f.writer), 6u);
  EXPECT_EQ(f.tunnel->openShares().refused(), 6u);
  EXPECT_EQ(f.tunnel->slots().live(), 4);

  EXPECT_FALSE(f.inject({synFrom("10.77.0.2", 33000), synFrom("10.77.0.3", 40000)}));
  EXPECT_EQ(f.dialer->dials().size(), 6u);
  EXPECT_EQ(resets(f.writer), 6u);

  f.clock.advance(settings.flowDialTimeout);
  EXPECT_EQ(f.tunnel->slots().live(), 0);
  EXPECT_EQ(f.tunnel->openShares().openingOf(OpenShares::sourceOf(flowFrom("10.77.0.2", 40000))), 0u);
  EXPECT_FALSE(f.inject({synFrom("10.77.0.2", 40100)}));
  EXPECT_EQ(f.dialer->dials().size(), 7u);
}

}  // namespace
}  // namespace korvel::core::tunnel
