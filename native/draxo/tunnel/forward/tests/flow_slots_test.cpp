/*
 * Tests the slot counter first by itself, then through a tunnel whose 2048 slots are filled
 * beforehand. With the set full, the tunnel tests follow a waiter to each of its ends (a freed
 * slot, the deadline, a stop) and check the packet that a refused UDP or TCP flow gets back. The
 * counters tell the refusals apart, so most tests check them along with the result.
 */
#include "native/draxo/tunnel/forward/flow_slots.h"

#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/tunnel/packet/tests/tunnel_fixture.h"

#include <gtest/gtest.h>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;
using runtime::testing::start;
using testing::TunnelFixture;

TEST(FlowSlots, WithoutWaitingAFullSetRefusesAtOnce) {
  FlowSlots slots(2);
  runtime::CancelToken token;
  EXPECT_TRUE(slots.tryReserve(token));
  EXPECT_TRUE(slots.tryReserve(token));
  EXPECT_FALSE(slots.tryReserve(token));
  EXPECT_EQ(slots.live(), 2);
  EXPECT_EQ(slots.slotFull(), 1u);
  EXPECT_EQ(slots.refused(), 1);
  // One release makes room for exactly one more flow: live goes from 2 to 1, and the next
  // reservation succeeds.
  slots.release();
  EXPECT_EQ(slots.live(), 1);
  EXPECT_TRUE(slots.tryReserve(token));
}

TEST(FlowSlots, AnEndedTokenIsRefusedAndCountedAsCanceled) {
  FlowSlots slots(1);
  auto [token, cancel] = runtime::CancelToken().withCancel();
  cancel();
  // The one slot is free, so the refusal comes from the token alone; slotFull stays 0 and no slot
  // is held afterwards.
  EXPECT_FALSE(slots.tryReserve(token));
  EXPECT_EQ(slots.slotCanceled(), 1u);
  EXPECT_EQ(slots.slotFull(), 0u);
  EXPECT_EQ(slots.live(), 0);
}

// The tunnel's own slots: 2048; new flows never wait for one (reserveResourceWithin, for
// other flow kinds, may).
class TunnelSlots : public ::testing::Test {
 protected:
  // A failed ASSERT returns from this helper only, not from the test that called it. The streamed
  // index tells which reservation failed.
  void fill() {
    for (std::size_t i = 0; i < 2048; ++i) ASSERT_TRUE(f.tunnel->reserveDatagramResource()) << i;
  }
  TunnelFixture f;
};

TEST_F(TunnelSlots, TheTunnelHas2048SlotsAndADatagramFlowBeyondIsRefusedAtOnce) {
  fill();
  EXPECT_FALSE(f.tunnel->reserveDatagramResource());
  EXPECT_EQ(f.tunnel->slots().live(), 2048);
  EXPECT_EQ(f.tunnel->slots().slotFull(), 1u);
  EXPECT_EQ(f.tunnel->slots().refused(), 1);
  for (int i = 0; i < 2048; ++i) f.tunnel->releaseDatagramResource();
  EXPECT_EQ(f.tunnel->slots().live(), 0);
}

TEST_F(TunnelSlots, AWaiterGetsASlotFreedWithinTheWait) {
  fill();
  auto waiter = start(f.rt, f.tunnel->reserveResourceWithin(true, 0, f.tunnel->settings().slotWait));
  // Four seconds is inside the five-second wait, so the waiter must still be pending.
  f.clock.advance(4s);
  EXPECT_FALSE(waiter.ready());
  EXPECT_EQ(f.tunnel->slots().waiting(), 1);
  // This frees a slot that fill() took through reserveDatagramResource(), so both kinds of
  // reservation draw on one set. The waiter takes it over, which brings live from 2047 back to
  // 2048.
  f.tunnel->releaseResource();
  f.clock.runUntilIdle();
  ASSERT_TRUE(waiter.value());
  EXPECT_TRUE(*waiter.value());
  EXPECT_EQ(f.tunnel->slots().waiting(), 0);
  EXPECT_EQ(f.tunnel->slots().live(), 2048);
  EXPECT_EQ(f.tunnel->slots().refused(), 0);
}

TEST_F(TunnelSlots, AWaiterIsRefusedWhenTheFiveSecondsPass) {
  fill();
  auto waiter = start(f.rt, f.tunnel->reserveResourceWithin(true, 0, f.tunnel->settings().slotWait));
  // Stopping one millisecond short and then adding it pins the limit at exactly 5000 ms.
  f.clock.advance(4999ms);
  EXPECT_FALSE(waiter.ready());
  f.clock.advance(1ms);
  ASSERT_TRUE(waiter.value());
  EXPECT_FALSE(*waiter.value());
  EXPECT_EQ(f.tunnel->slots().slotDeadline(), 1u);
  EXPECT_EQ(f.tunnel->slots().refused(), 1);
  EXPECT_EQ(f.tunnel->slots().waiting(), 0);
}

TEST_F(TunnelSlots, StopEndsPendingWaitsAsCanceled) {
  fill();
  auto waiter = start(f.rt, f.tunnel->reserveResourceWithin(true, 0, f.tunnel->settings().slotWait));
  f.clock.advance(1s);
  // Only one second of the wait has passed, so its end must count as slotCanceled and not as
  // slotDeadline.
  f.tunnel->Stop();
  f.clock.runUntilIdle();
  ASSERT_TRUE(waiter.value());
  EXPECT_FALSE(*waiter.value());
  EXPECT_EQ(f.tunnel->slots().slotCanceled(), 1u);
  EXPECT_EQ(f.tunnel->slots().slotDeadline(), 0u);
}

TEST_F(TunnelSlots, ADatagramFlowFindingAllSlotsHeldGetsPortUnreachable) {
  fill();
  auto packet = testing::bytesOfPacket(netstack::testing::udpPacket(testing::ip("10.77.0.2"), 40000,
                                                                    testing::ip("203.0.113.9"), 53,
                                                                    testing::bytesOf("query")));
  EXPECT_FALSE(f.inject({packet}));
  EXPECT_TRUE(f.dialer->dials().empty());
  const auto out = f.writer.packets();
  ASSERT_EQ(out.size(), 1u);
  // The IPv4 header takes 20 bytes, with the protocol at byte 9; the ICMP type and code follow at
  // bytes 20 and 21.
  ASSERT_GE(out[0].size(), 22u);
  EXPECT_EQ(static_cast<unsigned>(out[0][9]), 1u) << "ICMP";
  EXPECT_EQ(static_cast<unsigned>(out[0][20]), 3u) << "destination unreachable";
  EXPECT_EQ(static_cast<unsigned>(out[0][21]), 3u) << "port unreachable";
  EXPECT_EQ(f.tunnel->slots().slotFull(), 1u);
}

TEST_F(TunnelSlots, ATcpFlowFindingEverySlotHeldAndNoneToTakeOverIsResetAtOnce) {
  fill();
  // Flag 0x02 is SYN, so this segment asks for a new connection.
  auto syn = testing::bytesOfPacket(netstack::testing::tcpSegment(testing::ip("10.77.0.2"),
                                                                  testing::ip("198.51.100.7"), 5000, {}, 0x02));
  EXPECT_FALSE(f.inject({syn}));
  EXPECT_TRUE(f.dialer->dials().empty());
  const auto out = f.writer.packets();
  ASSERT_EQ(out.size(), 1u) << "the request was left unanswered";
  // Byte 13 of the TCP header holds the flags, and 0x04 is RST; a reset lets the application fail
  // at once instead of sending its SYN again.
  EXPECT_TRUE(static_cast<unsigned>(out[0][20 + 13]) & 0x04) << "RST";
  EXPECT_EQ(f.tunnel->slots().slotFull(), 1u);
  EXPECT_EQ(f.tunnel->slots().refused(), 1);
  EXPECT_EQ(f.tunnel->slots().waiting(), 0);
}

}  // namespace
}  // namespace korvel::core::tunnel
