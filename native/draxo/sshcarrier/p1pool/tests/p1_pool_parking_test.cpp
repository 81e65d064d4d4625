// Parking of the protocol-1 pool over the test node: slot 0 is kept, the other slots are
// drained and not redialled until the park ends; flows go on over the kept carrier.

#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/sshcarrier/p1pool/tests/node_pool.h"
#include "testing/draxo_node/tests/node_test_support.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using korvel::testing::draxo_node::DraxoNodePeer;
using korvel::testing::draxo_node::NodeSettings;
using korvel::testing::draxo_node::TcpEchoServer;

bool eventually(const std::function<bool()>& until, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!until()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A saver that stays parked and records what the pool tells it.
class RecordingSaver final : public ParkingSaver {
 public:
  bool parked() const override { return true; }
  void lifted() override { lifts++; }
  void unpark(std::string_view reason) override {
    std::lock_guard lock(mu);
    reasons.emplace_back(reason);
  }
  std::size_t wakeFlows() const override { return 1; }
  std::vector<std::string> seen() {
    std::lock_guard lock(mu);
    return reasons;
  }
  std::atomic<int> lifts{0};
  std::mutex mu;
  std::vector<std::string> reasons;
};

class PoolParkingTest : public ::testing::Test {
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
  void startPool(int slots) {
    auto dial = testing::nodeSlotDial(rt, *peer);
    ASSERT_TRUE(dial) << dial.error();
    auto made = runtime::runBlocking(rt, newPoolWithStartupTimeout(rt, ctx.token, slots, *dial, 20s));
    ASSERT_TRUE(made) << made.error();
    pool = *made;
    ASSERT_TRUE(eventually([&] { return pool->Count() == static_cast<std::size_t>(slots); }));
  }
  // Opens a TCP flow to the echo server and keeps it.
  bool openFlow() {
    auto conn = runtime::runBlocking(
        rt, pool->dial(runtime::CancelToken::background(), "tcp", "127.0.0.1:" + std::to_string(echo.port())));
    if (!conn) {
      ADD_FAILURE() << conn.error();
      return false;
    }
    conns.push_back(*conn);
    return true;
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 4}};
  runtime::WithCancel ctx = runtime::CancelToken::background().withCancel();
  std::unique_ptr<DraxoNodePeer> peer;
  TcpEchoServer echo;
  std::shared_ptr<p1Pool> pool;
  std::vector<std::shared_ptr<runtime::Conn>> conns;
};

TEST_F(PoolParkingTest, ATwoSlotPoolParksItsSecondSlotAndBringsItBack) {
  startPool(2);
  const int dialsBefore = pool->slotDials()[1];
  pool->SetParked(true);
  EXPECT_TRUE(pool->isParked());
  EXPECT_EQ(pool->drainingSlots(), (std::vector<bool>{false, true}));
  ASSERT_TRUE(eventually([&] { return pool->slotCarriers(1) == 0; }));
  EXPECT_EQ(pool->Count(), 1u);
  // A repeated park keeps it; the drained slot is not redialled; flows still open.
  pool->SetParked(true);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(pool->Count(), 1u);
  EXPECT_EQ(pool->slotDials()[1], dialsBefore);
  EXPECT_TRUE(openFlow());

  pool->SetParked(false);
  EXPECT_FALSE(pool->isParked());
  EXPECT_EQ(pool->drainingSlots(), (std::vector<bool>{false, false}));
  ASSERT_TRUE(eventually([&] { return pool->Count() == 2; }));
  EXPECT_GT(pool->slotDials()[1], dialsBefore);
  EXPECT_FALSE(pool->Done().isDone());
}

TEST_F(PoolParkingTest, ADrainingCarrierWithAFlowIsKeptUntilTheFlowEnds) {
  startPool(2);
  // Flows go round the carriers: two flows put one on each.
  ASSERT_TRUE(openFlow());
  ASSERT_TRUE(openFlow());
  pool->SetParked(true);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(pool->slotCarriers(1), 1u);
  for (auto& conn : conns) (void)conn->close();
  conns.clear();
  // The saver re-applies its park on every check: a later call finds the carrier idle.
  EXPECT_TRUE(eventually([&] {
    pool->SetParked(true);
    return pool->slotCarriers(1) == 0;
  }));
}

TEST_F(PoolParkingTest, TooManyFlowsOnTheKeptCarrierUnparkTheSaver) {
  startPool(2);
  auto saver = std::make_shared<RecordingSaver>();
  pool->attachSaver(saver);
  pool->SetParked(true);
  ASSERT_TRUE(eventually([&] { return pool->slotCarriers(1) == 0; }));
  ASSERT_TRUE(openFlow());
  EXPECT_TRUE(saver->seen().empty());  // one flow: not more than wakeFlows (1)
  ASSERT_TRUE(openFlow());
  EXPECT_EQ(saver->seen(), std::vector<std::string>{"flows"});
  EXPECT_EQ(saver->lifts.load(), 0);
}

TEST_F(PoolParkingTest, LosingTheKeptCarrierEndsTheParkAndTellsTheSaver) {
  korvel::testing::draxo_node::NodeSettings dying;
  dying.kill = korvel::testing::draxo_node::TimedFault{.afterMs = 2500};
  ASSERT_TRUE(peer->writeSettings(dying));
  startPool(2);
  // Carriers opened from now on live.
  ASSERT_TRUE(peer->writeSettings(NodeSettings{}));
  auto saver = std::make_shared<RecordingSaver>();
  pool->attachSaver(saver);
  pool->SetParked(true);
  ASSERT_TRUE(pool->isParked());
  ASSERT_TRUE(eventually([&] { return saver->lifts.load() == 1; }));
  EXPECT_FALSE(pool->isParked());
  EXPECT_EQ(pool->drainingSlots(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(eventually([&] { return pool->Count() == 2; }));
  EXPECT_FALSE(pool->Done().isDone());
}

TEST_F(PoolParkingTest, APoolWithOneSlotDoesNotPark) {
  startPool(1);
  pool->SetParked(true);
  EXPECT_FALSE(pool->isParked());
  EXPECT_EQ(pool->drainingSlots(), std::vector<bool>{false});
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(pool->Count(), 1u);
}

}  // namespace
}  // namespace korvel::core::pools
