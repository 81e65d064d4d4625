/*
 * Injects TCP and UDP packets into a tunnel whose dialer answers with a chosen error, and checks
 * which errors count against a family's egress. Timeouts and unreachable errors do, while a
 * refusal by the destination does not. Each test first records a success for IPv6, since without
 * one the IPv4 failures would not mark IPv4 down.
 */
#include "native/draxo/tunnel/packet/tests/tunnel_fixture.h"

#include <gtest/gtest.h>

namespace korvel::core::tunnel {
namespace {

using testing::bytesOfPacket;
using testing::ip;
using testing::TunnelFixture;

std::vector<std::byte> syn(std::string_view source, std::string_view destination, std::uint16_t sourcePort) {
  return bytesOfPacket(netstack::testing::tcpSegment(ip(source), ip(destination), 5000, {}, 0x02, sourcePort));
}

std::size_t resets(const testing::RecordingWriter& writer) {
  std::size_t n = 0;
  for (const auto& p : writer.packets()) {
    // The version nibble picks the header length: 20 bytes for IPv4, 40 for IPv6 without extension
    // headers. The size check then makes sure that a full TCP header follows before its flags are
    // read.
    const std::size_t header = (static_cast<unsigned>(p[0]) >> 4) == 4 ? 20 : 40;
    if (p.size() >= header + 20 && (static_cast<unsigned>(p[header + 13]) & 0x04)) ++n;
  }
  return n;
}

// The other family carried a flow a moment ago: failures of one family then say that its
// egress is down, not that the destinations are.
void otherFamilyWorks(TunnelFixture& f, bool v6) {
  // The tunnel hands out its tracker as const; the cast lets a test record a success without
  // carrying a real flow.
  const_cast<EgressTracker&>(f.tunnel->egress()).reportSuccess(v6);
}

TEST(ForwardEgress, TimedOutDialsMarkTheFamilyDownAndItsNextFlowsAreResetUndialled) {
  TunnelFixture f;
  otherFamilyWorks(f, true);
  f.dialer->answerWith(runtime::Error::make(runtime::ErrorKind::deadlineExceeded));
  // Each source port makes a separate flow, so three ports give the three failures that mark a
  // family down.
  for (std::uint16_t port = 40001; port <= 40003; ++port) EXPECT_FALSE(f.inject({syn("10.77.0.2", "198.51.100.7", port)}));
  EXPECT_EQ(f.dialer->dials().size(), 3u);
  EXPECT_TRUE(f.tunnel->egress().down(false));
  EXPECT_FALSE(f.tunnel->egress().down(true));

  EXPECT_FALSE(f.inject({syn("10.77.0.2", "198.51.100.7", 40004)}));
  EXPECT_EQ(f.dialer->dials().size(), 3u) << "a refused family is not dialled";
  // Three resets follow the timed-out dials and the fourth the flow refused without a dial.
  EXPECT_EQ(resets(f.writer), 4u);
  EXPECT_EQ(f.tunnel->egress().refusedFlows(), 1u);

  // The other family still goes out.
  EXPECT_FALSE(f.inject({syn("fd77::2", "2001:db8::7", 40005)}));
  EXPECT_EQ(f.dialer->dials().size(), 4u);
  EXPECT_EQ(f.dialer->dials().back().second, "[2001:db8::7]:443");
  // The four are three IPv4 timeouts and the IPv6 one; the refused flow was not dialled and is not
  // among them.
  EXPECT_EQ(f.tunnel->failedDials().failed(), 4);
  EXPECT_EQ(f.tunnel->slots().live(), 0);
}

TEST(ForwardEgress, DialsRefusedByTheDestinationSayNothingAboutEgress) {
  TunnelFixture f;
  otherFamilyWorks(f, true);
  f.dialer->answerWith(runtime::Error::make(runtime::ErrorKind::refused));
  // Four flows, one more than the threshold: had refusals counted, the fourth would not have been
  // dialled.
  for (std::uint16_t port = 40001; port <= 40004; ++port) EXPECT_FALSE(f.inject({syn("10.77.0.2", "198.51.100.7", port)}));
  EXPECT_EQ(f.dialer->dials().size(), 4u);
  EXPECT_FALSE(f.tunnel->egress().down(false));
  EXPECT_EQ(resets(f.writer), 4u);
}

TEST(ForwardEgress, AnUnreachableUdpDialCountsAsAFailedEgress) {
  TunnelFixture f;
  otherFamilyWorks(f, true);
  f.dialer->answerWith(runtime::Error::make(runtime::ErrorKind::unreachable));
  for (std::uint16_t port = 40001; port <= 40003; ++port) {
    auto packet = bytesOfPacket(netstack::testing::udpPacket(ip("10.77.0.2"), port, ip("203.0.113.9"), 53,
                                                             testing::bytesOf("q")));
    EXPECT_FALSE(f.inject({packet}));
  }
  EXPECT_EQ(f.dialer->dials().size(), 3u);
  EXPECT_TRUE(f.tunnel->egress().down(false));
  // A failed dial must also give back its slot and its tracked connection, or dead flows would use
  // up the set.
  EXPECT_EQ(f.tunnel->slots().live(), 0);
  EXPECT_EQ(f.tunnel->trackedConnections(), 0u);
}

}  // namespace
}  // namespace korvel::core::tunnel
