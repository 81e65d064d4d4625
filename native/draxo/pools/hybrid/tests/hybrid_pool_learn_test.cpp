// The hybrid pool bound to a policy session: the session reads the pool's counters and its
// slow-path tracker when it scores a group, also when the pool has gone meanwhile.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include "native/draxo/pools/hybrid/tests/scripted_engines.h"
#include "native/draxo/pools/policy/hybrid_policy.h"
#include "native/draxo/pools/policy/policy_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using testing::ParkableEngine;
using testing::StartStep;

class HybridLearnTest : public testing::HybridPoolTest {
 protected:
  void SetUp() override {
    HybridPoolTest::SetUp();
    script->steps[hybridD1] = [](int) { return StartStep{0ms, std::make_shared<ParkableEngine>(), {}}; };
    script->steps[hybridD2] = [](int) { return StartStep{0ms, std::make_shared<ParkableEngine>(), {}}; };
    session = policySession::make(policy, "net-a", modeHybrid, false, clock,
                                  [this](time::Duration, std::function<void()> fn) { due.push_back(std::move(fn)); });
  }
  // Two seconds of 4 MiB/s into the pool's slow-path tracker: the path is proven fast.
  void deliverFast() {
    for (int i = 0; i <= 2; ++i) {
      pool->path()->add(4 * 1024 * 1024, rt.now());
      clock.advance(1s);
    }
    ASSERT_TRUE(pool->path()->provenFast(rt.now()));
  }
  void scoreAll() {
    auto fns = std::move(due);
    for (auto& fn : fns) fn();
  }
  bool markedFast() const {
    auto net = policy.held("net-a");
    return net && net->FastAt != 0;
  }

  hybridPolicy policy;
  std::shared_ptr<policySession> session;
  std::vector<std::function<void()>> due;
};

TEST_F(HybridLearnTest, TheSessionSeesThePathProvenFastThroughThePool) {
  createUp();
  pool->learn(session);
  EXPECT_EQ(pool->session(), session);
  deliverFast();
  (void)session->join(rt.now());
  scoreAll();
  EXPECT_TRUE(markedFast());
}

TEST_F(HybridLearnTest, ASessionThatOutlivesThePoolStillReadsWhatThePoolMeasured) {
  createUp();
  pool->learn(session);
  deliverFast();
  (void)session->join(rt.now());
  pool->Close();
  clock.runUntilIdle();
  std::weak_ptr<hybridPool> gone = pool;
  pool.reset();
  ASSERT_TRUE(gone.expired());  // the session does not keep the pool alive
  scoreAll();
  EXPECT_TRUE(markedFast());
}

}  // namespace
}  // namespace korvel::core::pools
