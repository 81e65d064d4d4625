// Re-homing over the test node: the carrier under a UDP flow stops reading, and the flow
// carries on over the other carrier while its user goes on writing and reading echoes.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/sshcarrier/p1pool/rehoming_conn.h"
#include "native/draxo/sshcarrier/p1pool/tests/node_pool.h"
#include "testing/draxo_node/tests/node_test_support.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using korvel::testing::draxo_node::DraxoNodePeer;
using korvel::testing::draxo_node::NodeSettings;
using korvel::testing::draxo_node::TimedFault;
using korvel::testing::draxo_node::UdpEchoServer;

std::vector<std::byte> bytes(const std::string& text) {
  return std::vector<std::byte>(reinterpret_cast<const std::byte*>(text.data()),
                                reinterpret_cast<const std::byte*>(text.data()) + text.size());
}

class PoolRehomeNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
    ASSERT_TRUE(echo.ok());
  }
  void TearDown() override {
    for (auto& conn : conns) (void)conn->close();
    if (pool) pool->Close();
    ctx.cancel();
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 4}};
  runtime::WithCancel ctx = runtime::CancelToken::background().withCancel();
  std::unique_ptr<DraxoNodePeer> peer;
  UdpEchoServer echo;
  std::shared_ptr<p1Pool> pool;
  std::vector<std::shared_ptr<runtime::Conn>> conns;
};

TEST_F(PoolRehomeNodeTest, AUdpFlowWhoseCarrierStopsReadingCarriesOnOverTheOther) {
  // Slot 0's carrier stops reading 4 s after it is up; slot 1, dialled a second later,
  // gets the settings without the fault.
  NodeSettings stalling;
  stalling.stallReads = TimedFault{.afterMs = 4000};
  ASSERT_TRUE(peer->writeSettings(stalling));
  auto dial = testing::nodeSlotDial(rt, *peer);
  ASSERT_TRUE(dial) << dial.error();
  PoolTiming timing;
  timing.slotStagger = 1s;
  auto made = runtime::runBlocking(rt, newPoolWithStartupTimeout(rt, ctx.token, 2, *dial, 20s, timing));
  ASSERT_TRUE(made) << made.error();
  pool = *made;
  ASSERT_TRUE(peer->writeSettings(NodeSettings{}));
  const auto upBy = std::chrono::steady_clock::now() + 5s;
  while (pool->Count() < 2 && std::chrono::steady_clock::now() < upBy) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(pool->Count(), 2u);
  const draxo::SessionPtr stalled = pool->snapshot().front();

  // Consecutive flows start on consecutive carriers: one of two lands on slot 0.
  std::shared_ptr<rehomingConn> flow;
  for (int i = 0; i < 2; ++i) {
    auto conn = runtime::runBlocking(
        rt, pool->dial(runtime::CancelToken::background(), "udp", "127.0.0.1:" + std::to_string(echo.port())));
    ASSERT_TRUE(conn) << conn.error();
    conns.push_back(*conn);
    auto wrapped = std::dynamic_pointer_cast<rehomingConn>(*conn);
    ASSERT_TRUE(wrapped);
    if (wrapped->state()->currentMux() == stalled) flow = wrapped;
  }
  ASSERT_TRUE(flow);

  // The user writes and reads on; a datagram lost in the stall is only a read time-out.
  int echoedAfterMove = 0;
  const auto end = std::chrono::steady_clock::now() + 15s;
  for (int n = 0; std::chrono::steady_clock::now() < end && echoedAfterMove < 5; ++n) {
    const std::string sent = "ping-" + std::to_string(n);
    std::vector<std::byte> payload = bytes(sent);
    auto wrote = runtime::runBlocking(rt, flow->write(payload));
    ASSERT_TRUE(wrote.ok()) << wrote.error;
    (void)flow->setReadDeadline(rt.now() + 200ms);
    for (;;) {
      auto got = runtime::runBlocking(rt, flow->readDatagram());
      if (!got) {
        ASSERT_TRUE(runtime::is(got.error(), runtime::deadlineError())) << got.error();
        break;
      }
      const std::string text(reinterpret_cast<const char*>(got->data()), got->size());
      if (text != sent) continue;  // a late echo of an earlier one
      if (flow->state()->moves() > 0) echoedAfterMove++;
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_GE(flow->state()->moves(), 1);
  EXPECT_NE(flow->state()->currentMux(), stalled);
  EXPECT_GE(echoedAfterMove, 5);
  EXPECT_GE(pool->healthSnapshot()["rehomed_flows"].get<int>(), 1);
}

}  // namespace
}  // namespace korvel::core::pools
