#include "native/draxo/tunnel/icmp/icmp_echo.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/tunnel/icmp/echo_packet.h"
#include "native/draxo/tunnel/icmp/tests/icmp_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;
using netstack::IpAddress;
using namespace testing;

class IcmpEchoTest : public ::testing::Test {
 protected:
  void SetUp() override { node->rt = &rt; }
  void TearDown() override {
    if (relay) relay->closeAll();
    tunnel.cancel();
    clock.runUntilIdle();
    {
      std::lock_guard lock(node->mu);
      for (auto& end : node->ends) (void)end->close();
    }
    clock.runUntilIdle();
    EXPECT_EQ(released.load(), reserved.load());
  }
  void make(IcmpLimits limits = {}, bool withDial = true) {
    IcmpEcho::TunnelSide side;
    side.alive = [this] { return alive.load(); };
    side.reserve = [this] {
      if (!slotsFree) return false;
      reserved++;
      return true;
    };
    side.release = [this] { released++; };
    IcmpDialFunc dial;
    if (withDial) dial = [n = node](runtime::CancelToken t, std::string peer) { return nodeDial(n, std::move(t), std::move(peer)); };
    relay = IcmpEcho::create(rt, tunnel.token, dial, writer, side, limits);
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::WithCancel tunnel = runtime::CancelToken::background().withCancel();
  RecordingWriter writer;
  std::shared_ptr<FakeNode> node = std::make_shared<FakeNode>();
  std::atomic<bool> alive{true};
  std::atomic<bool> slotsFree{true};
  std::atomic<int> reserved{0};
  std::atomic<int> released{0};
  std::shared_ptr<IcmpEcho> relay;
  const IpAddress local4 = ip("10.0.0.2");
  const IpAddress peer4 = ip("203.0.113.9");
};

TEST_F(IcmpEchoTest, AReplyReachesTheAdapterWithTheRequestsIdentifier) {
  make();
  const struct {
    IpAddress local, peer;
    std::uint8_t type;
    std::size_t header;
  } cases[] = {{local4, peer4, 0, 20}, {ip("fd00::2"), ip("2001:db8::9"), 129, 40}};
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peer.toString());
    EXPECT_TRUE(relay->handle(request(c.local, c.peer, 0x1234, 1)));
    clock.advance(10ms);
    const auto packets = writer.seen();
    ASSERT_EQ(packets.size(), ++expected);
    const std::span<const std::byte> p = packets.back();
    const auto icmp = p.subspan(c.header);
    EXPECT_EQ(static_cast<std::uint8_t>(icmp[0]), c.type);
    EXPECT_EQ(u16(icmp, 4), 0x1234);
    EXPECT_EQ(u16(icmp, 6), 1);
    EXPECT_EQ(*IpAddress::fromBytes(p.subspan(c.header == 20 ? 12 : 8, c.peer.size())), c.peer);
    EXPECT_EQ(*IpAddress::fromBytes(p.subspan(c.header == 20 ? 16 : 24, c.local.size())), c.local);
    if (c.header == 20) {
      EXPECT_EQ(netstack::internetChecksum(p.first(20)), 0);
      EXPECT_EQ(netstack::internetChecksum(icmp), 0);
    } else {
      EXPECT_TRUE(netstack::transportChecksumValid(c.peer, c.local, 58, icmp));
    }
  }
  std::lock_guard lock(node->mu);
  EXPECT_EQ(node->peers, (std::vector<std::string>{"203.0.113.9", "2001:db8::9"}));
}

TEST_F(IcmpEchoTest, OneFlowPerDestinationAndIdentifier) {
  make();
  EXPECT_TRUE(relay->handle(request(local4, peer4, 1, 1)));
  EXPECT_TRUE(relay->handle(request(local4, peer4, 1, 2)));
  EXPECT_TRUE(relay->handle(request(local4, peer4, 2, 1)));
  clock.advance(10ms);
  EXPECT_EQ(node->dials.load(), 2);
  EXPECT_EQ(relay->flows(), 2u);
  EXPECT_EQ(writer.seen().size(), 3u);
}

TEST_F(IcmpEchoTest, PacketsThatAreNoRelayableRequestGoOn) {
  make();
  EXPECT_FALSE(relay->handle(request(local4, ip("127.0.0.1"), 1, 1)));
  EXPECT_FALSE(relay->handle(request(local4, ip("224.0.0.1"), 1, 1)));
  clock.advance(10ms);
  EXPECT_EQ(node->dials.load(), 0);
}

TEST_F(IcmpEchoTest, TheSixtyFifthFlowIsRefusedAndItsRequestsDropped) {
  make();
  node->answer = false;
  for (int i = 0; i < 65; ++i) EXPECT_TRUE(relay->handle(request(local4, peer4, static_cast<std::uint16_t>(i), 1)));
  clock.advance(10ms);
  EXPECT_EQ(relay->flows(), 64u);
  EXPECT_EQ(relay->owned(), 64u);
  EXPECT_EQ(node->dials.load(), 64);
  EXPECT_EQ(reserved.load(), 64);
}

TEST_F(IcmpEchoTest, WithoutAFlowSlotOrADialerRequestsAreDropped) {
  slotsFree = false;
  make();
  EXPECT_TRUE(relay->handle(request(local4, peer4, 1, 1)));
  clock.advance(10ms);
  EXPECT_EQ(node->dials.load(), 0);
  relay = nullptr;
  slotsFree = true;
  make({}, false);
  EXPECT_TRUE(relay->handle(request(local4, peer4, 1, 1)));
  clock.advance(10ms);
  EXPECT_EQ(relay->flows(), 0u);
  EXPECT_EQ(reserved.load(), 0);
}

TEST_F(IcmpEchoTest, ANinthPendingRequestIsDropped) {
  make();
  node->readDelay = 5s;  // the node takes nothing for a while: every request stays pending
  for (int i = 0; i < 9; ++i) relay->handle(request(local4, peer4, 1, static_cast<std::uint16_t>(i)));
  clock.advance(6s);
  EXPECT_EQ(node->received.load(), 8);
  EXPECT_EQ(writer.seen().size(), 8u);
  // The slots came back: more requests pass again.
  relay->handle(request(local4, peer4, 1, 100));
  clock.advance(10ms);
  EXPECT_EQ(node->received.load(), 9);
}

TEST_F(IcmpEchoTest, AnUnansweredRequestEndsTheFlowAtTheNextReadTimeout) {
  make();
  node->answer = false;
  relay->handle(request(local4, peer4, 1, 1));
  clock.advance(2900ms);  // read time-outs at 1.5 s (not yet 2.5 s unanswered)
  EXPECT_EQ(relay->flows(), 1u);
  clock.advance(200ms);  // the time-out at 3.0 s ends it
  EXPECT_EQ(relay->flows(), 0u);
  EXPECT_EQ(relay->owned(), 0u);
  EXPECT_EQ(released.load(), 1);
  relay->handle(request(local4, peer4, 1, 2));
  clock.advance(10ms);
  EXPECT_EQ(node->dials.load(), 2);
}

TEST_F(IcmpEchoTest, AFlowWithoutRepliesEndsAfterTheIdleTime) {
  make();
  relay->handle(request(local4, peer4, 1, 1));
  clock.advance(29s);
  EXPECT_EQ(relay->flows(), 1u);
  clock.advance(2s);
  EXPECT_EQ(relay->flows(), 0u);
}

TEST_F(IcmpEchoTest, AFailedDialDiscardsTheQueueAndReturnsTheSlots) {
  make();
  node->failDial = true;
  node->dialDelay = 1s;
  for (int i = 0; i < 5; ++i) relay->handle(request(local4, peer4, 1, static_cast<std::uint16_t>(i)));
  clock.advance(2s);
  EXPECT_EQ(relay->flows(), 0u);
  EXPECT_EQ(relay->owned(), 0u);
  EXPECT_EQ(released.load(), 1);
  EXPECT_TRUE(writer.seen().empty());
}

TEST_F(IcmpEchoTest, ADialPastItsLimitEndsTheFlow) {
  make();
  node->dialDelay = 1min;
  relay->handle(request(local4, peer4, 1, 1));
  clock.advance(9s);
  EXPECT_EQ(relay->flows(), 1u);
  clock.advance(2s);
  EXPECT_EQ(relay->flows(), 0u);
  EXPECT_EQ(relay->owned(), 0u);
}

TEST_F(IcmpEchoTest, AReplyTheAdapterRefusesEndsTheFlow) {
  make();
  writer.failure = runtime::Error::make(runtime::ErrorKind::closed, "adapter gone");
  relay->handle(request(local4, peer4, 1, 1));
  clock.advance(10ms);
  EXPECT_EQ(relay->flows(), 0u);
}

TEST_F(IcmpEchoTest, CloseAllEndsEveryFlowAndReleasesItsSlot) {
  make();
  node->answer = false;
  for (int i = 0; i < 3; ++i) relay->handle(request(local4, peer4, static_cast<std::uint16_t>(i), 1));
  clock.advance(10ms);
  relay->closeAll();
  clock.advance(10ms);
  EXPECT_EQ(relay->flows(), 0u);
  EXPECT_EQ(relay->owned(), 0u);
  EXPECT_EQ(released.load(), 3);
  alive = false;
  EXPECT_TRUE(relay->handle(request(local4, peer4, 9, 1)));
  clock.advance(10ms);
  EXPECT_EQ(node->dials.load(), 3);
}

}  // namespace
}  // namespace korvel::core::tunnel
