#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/draxo/core/session/queue_guard.h"
#include "native/draxo/core/session/tests/session_test_support.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

constexpr std::uint64_t kInitialCredit = 65536;
constexpr std::uint64_t kConnectionWindow = 8388608;
// Engaged at 1 MiB/s with no delay reading: 250 ms assumed plus 50 ms, times the peak.
constexpr std::uint64_t kBandwidthDelay = 314572;

// A session whose connection credit is shared out by a real guard on the fixture's virtual
// clock; the test stands in for the tunnel's accounting of delivered bytes.
class GuardedSessionTest : public SessionFixture {
 protected:
  std::shared_ptr<QueueGuard> guard = NewQueueGuard(clock, {});
  std::shared_ptr<Flow> flow;
  std::uint64_t consumed = 0;

  // Tunnel data delivered at 1 MiB/s engages the guard; then a session with one flow.
  void SetUp() override {
    EXPECT_FALSE(guard->Engaged());
    guard->Delivered(524288);
    clock.advance(500ms);
    ASSERT_TRUE(guard->Engaged());

    Options options;
    options.Guard = guard;
    ASSERT_TRUE(establish(options, [](Limits& l) { l.Features.emplace_back(kFeatureInitialCredit64K); }));
    EXPECT_TRUE(contains(offered.Features, kFeatureInitialCredit64K));
    flow = open();
    ASSERT_TRUE(flow);
    node.got().clear();
  }

  // The node sends Data frames on the flow whose charges add up to `charge` exactly; answers
  // how many.
  int fill(std::uint64_t charge) {
    int frames = 0;
    while (charge > 0) {
      const std::uint64_t payload = charge >= 16384 + 16 + 17 ? 16384 : charge - 16;
      node.send(dataFrame(Type::Data, flow->flowId(), payload));
      charge -= payload + 16;
      ++frames;
    }
    idle();
    return frames;
  }

  // The node sends `charge` and the flow reads all of it. A read is left pending, so that
  // the last chunk's charge is released too (the next delivery completes it).
  void deliver(std::uint64_t charge) {
    int frames = fill(charge);
    if (pendingRead) {
      EXPECT_TRUE(pendingRead->ready());
      --frames;
    }
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(run(flow->ReadChunk()).ready());
    pendingRead = run(flow->ReadChunk());
    EXPECT_FALSE(pendingRead->ready());
    consumed += charge;
  }

  std::uint64_t lastGrant() {
    auto grants = node.takeAll(Type::ConnectionCredit);
    return grants.empty() ? 0 : counterFromPayload(grants.back().Payload.view());
  }

  std::optional<runtime::testing::Outcome<runtime::Result<PayloadBuffer>>> pendingRead;
};

TEST_F(GuardedSessionTest, EngagedGuardCapsTheCreditNearOneBandwidthDelayProduct) {
  // The first 64 KiB, all consumed: the next grant lies one window ahead of what was read.
  deliver(kInitialCredit);
  EXPECT_FALSE(session->Err()) << session->Err();
  clock.advance(50ms);  // the maintenance tick tops the grant up
  EXPECT_EQ(lastGrant(), kInitialCredit + kBandwidthDelay);

  // The node may send up to that grant and not one byte more.
  fill(kBandwidthDelay);
  EXPECT_FALSE(session->Err()) << session->Err();
  node.send(dataFrame(Type::Data, flow->flowId(), 1));
  idle();
  EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol())) << session->Err();
}

TEST_F(GuardedSessionTest, ReleasedGuardGrantsTheFullWindow) {
  deliver(kInitialCredit);
  clock.advance(50ms);
  EXPECT_EQ(lastGrant(), kInitialCredit + kBandwidthDelay);

  // The tunnel speeds up past 3 MiB/s: the guard lets go, and the next maintenance grant
  // opens the selection's whole window.
  guard->Delivered(4 * 1048576);
  clock.advance(500ms);
  EXPECT_FALSE(guard->Engaged());
  EXPECT_EQ(lastGrant(), kInitialCredit + kConnectionWindow);
  EXPECT_FALSE(session->Err()) << session->Err();
}

// Two sessions on one engaged guard share its window while both have flows; when one ends,
// the other gets the whole window at its next maintenance tick.
TEST_F(GuardedSessionTest, BusySessionsShareTheWindow) {
  auto ends = runtime::makePipe(rt);
  ScriptedNode peer(rt, ends.second);
  Options options;
  options.Guard = guard;
  auto made = run(newSession(rt, parent.token, ends.first, options));
  ASSERT_TRUE(peer.take());
  Limits selection = nodeSelection();
  selection.Features.emplace_back(kFeatureInitialCredit64K);
  peer.send(makeFrame(Type::Settings, 0, crypto::asBytes(selection.marshalJSON())));
  idle();
  ASSERT_TRUE(made.ready() && *made.value());
  auto other = **made.value();
  auto dial = run(other->DialContext(runtime::CancelToken::background(), "tcp", "10.0.0.1:80"));
  peer.takeAll(Type::Ready);
  auto request = peer.takeAll(Type::OpenTCP);
  ASSERT_EQ(request.size(), 1u);
  peer.send(makeFrame(Type::OpenOK, request[0].FlowID, kBoundEndpoint));
  idle();
  ASSERT_TRUE(dial.ready() && *dial.value());

  // Both sessions ask at their ticks; whichever asked first may have been granted more, so
  // consume past that before measuring.
  clock.advance(50ms);
  deliver(kInitialCredit);
  clock.advance(50ms);
  const std::uint64_t granted = lastGrant();
  ASSERT_GT(granted, consumed);
  deliver(granted - consumed);
  clock.advance(50ms);
  EXPECT_EQ(lastGrant(), consumed + kBandwidthDelay / 2);

  other->Close();
  idle();
  clock.advance(50ms);
  EXPECT_EQ(lastGrant(), consumed + kBandwidthDelay);
  EXPECT_FALSE(session->Err()) << session->Err();
}

}  // namespace
}  // namespace korvel::core::draxo
