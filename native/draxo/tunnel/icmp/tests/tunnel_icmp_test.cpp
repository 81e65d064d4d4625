// The tunnel's own wiring of the echo relay: requests injected from the adapter reach the
// relay through the stack's ICMP hook, replies go to the adapter, each flow holds a flow
// slot, and the stop returns them all.

#include "lib/netstack/checksum/checksum.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pump/packet_batch.h"
#include "native/draxo/tunnel/icmp/tests/icmp_test_support.h"
#include "native/draxo/tunnel/tunnel.h"

#include <gtest/gtest.h>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// A carrier pool whose ICMP flows end at the fake node; other flows are refused.
class NodePool final : public pools::CarrierPool {
 public:
  explicit NodePool(std::shared_ptr<FakeNode> node) : _node(std::move(node)) {}
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken, std::string,
                                                                        std::string) override {
    co_return runtime::Error::make(runtime::ErrorKind::refused);
  }
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialICMP(runtime::CancelToken token,
                                                                            std::string peer) override {
    // Not a coroutine itself: it hands back the awaitable that nodeDial makes, so token and peer
    // move straight into that call.
    return nodeDial(_node, std::move(token), std::move(peer));
  }
  std::size_t Count() const override { return 1; }
  runtime::CancelToken Done() const override { return _done.token; }
  // Close() is empty and nothing here cancels _done, so this pool reports neither an end nor an
  // error while the test runs.
  runtime::Error Err() const override { return {}; }
  bool CanReconnect() const override { return true; }
  void Close() override {}

 private:
  std::shared_ptr<FakeNode> _node;
  runtime::WithCancel _done = runtime::CancelToken::background().withCancel();
};

class TunnelIcmpTest : public ::testing::Test {
 protected:
  // The node gets its runtime before the tunnel exists, so no relayed dial can find it without
  // one.
  void SetUp() override {
    node->rt = &rt;
    auto made = Tunnel::newTunnel(rt, runtime::CancelToken(), std::make_shared<NodePool>(node), writer, {});
    ASSERT_TRUE(made) << made.error();
    tunnel = *made;
  }
  void TearDown() override {
    // The tunnel is null when SetUp failed, because TearDown runs even then. After the first test
    // this is a second Stop(), so Stop() has to bear being repeated. The clock then runs what the
    // stop left queued before the node's ends are closed under its lock.
    if (tunnel) tunnel->Stop();
    clock.runUntilIdle();
    std::lock_guard lock(node->mu);
    for (auto& end : node->ends) (void)end->close();
  }
  void inject(const std::vector<std::byte>& packet) {
    std::vector<std::byte> batch;
    pump::AppendRecord(batch, packet);
    // A true result is an error. Nothing moves until the virtual clock does, so the 10 ms step
    // lets the relay, the node and the reply finish before the caller looks at the writer.
    ASSERT_FALSE(tunnel->WritePacketBatch(batch));
    clock.advance(10ms);
  }

  // Order matters: rt is built on clock, and the tunnel, declared last, is released before the
  // writer and runtime it was given.
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  RecordingWriter writer;
  std::shared_ptr<FakeNode> node = std::make_shared<FakeNode>();
  std::shared_ptr<Tunnel> tunnel;
};

TEST_F(TunnelIcmpTest, APingFromTheAdapterIsAnsweredAndHoldsAFlowSlot) {
  inject(request(ip("10.0.0.2"), ip("203.0.113.9"), 0x0101, 1));
  const auto replies = writer.seen();
  ASSERT_EQ(replies.size(), 1u);
  const std::span<const std::byte> p = replies[0];
  // Without options the IPv4 header takes 20 bytes: TTL at 8, source at 12, destination at 16. The
  // ICMP identifier is at 20 + 4 = 24. Source and destination are those of the request, swapped.
  EXPECT_EQ(*IpAddress::fromBytes(p.subspan(12, 4)), ip("203.0.113.9"));
  EXPECT_EQ(*IpAddress::fromBytes(p.subspan(16, 4)), ip("10.0.0.2"));
  EXPECT_EQ(static_cast<unsigned>(p[8]), 64u);
  EXPECT_EQ(u16(p, 24), 0x0101);
  // Summing a message together with its correct checksum gives 0.
  EXPECT_EQ(netstack::internetChecksum(p.subspan(20)), 0);
  EXPECT_EQ(tunnel->slots().live(), 1);
  tunnel->Stop();
  clock.advance(10ms);
  EXPECT_EQ(tunnel->icmpEcho()->owned(), 0u);
  EXPECT_EQ(tunnel->slots().live(), 0);
}

TEST_F(TunnelIcmpTest, APingWithAWrongChecksumIsRelayedNotDroppedByTheStack) {
  // The relay takes the request before the stack checks its checksum; the node's answer
  // comes back with a checksum of its own.
  auto packet = request(ip("10.0.0.2"), ip("203.0.113.9"), 0x0202, 1);
  // Byte 22 is the high byte of the ICMP checksum (20 + 2); a complemented byte differs from the
  // old one whatever its value.
  packet[22] = ~packet[22];
  inject(packet);
  EXPECT_EQ(node->received.load(), 1);
  const auto replies = writer.seen();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(u16(replies[0], 24), 0x0202);
  EXPECT_EQ(netstack::internetChecksum(std::span<const std::byte>(replies[0]).subspan(20)), 0);
}

TEST_F(TunnelIcmpTest, PingsToLocalAddressesGoToTheStackAndStayUnanswered) {
  inject(request(ip("10.0.0.2"), ip("127.0.0.1"), 1, 1));
  inject(request(ip("fd00::2"), ip("fe80::1"), 1, 1));
  // Five virtual seconds leave room for a late dial or reply, so the zeros below do not come from
  // looking too early.
  clock.advance(5s);
  EXPECT_EQ(node->dials.load(), 0);
  EXPECT_TRUE(writer.seen().empty());
  EXPECT_EQ(tunnel->icmpEcho()->flows(), 0u);
}

TEST_F(TunnelIcmpTest, AnIPv6PingIsAnswered) {
  inject(request(ip("fd00::2"), ip("2001:db8::9"), 7, 3));
  const auto replies = writer.seen();
  ASSERT_EQ(replies.size(), 1u);
  const std::span<const std::byte> p = replies[0];
  // The IPv6 header is 40 bytes, so the ICMPv6 type is at 40 (129 is an echo reply) and the
  // identifier at 44. Unlike ICMPv4, the checksum also covers both addresses and next header 58.
  EXPECT_EQ(static_cast<unsigned>(p[40]), 129u);
  EXPECT_EQ(u16(p, 44), 7);
  EXPECT_TRUE(netstack::transportChecksumValid(ip("2001:db8::9"), ip("fd00::2"), 58, p.subspan(40)));
}

}  // namespace
}  // namespace korvel::core::tunnel
