// Classified flows of the hybrid pool in the policy session of their network: bulk flows
// opened together join one group, other flows the current one, and the group is scored 12 s
// later from what the pool delivered to its flows.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include "native/draxo/pools/hybrid/hybrid_conn.h"
#include "native/draxo/pools/hybrid/tests/dialling_engines.h"
#include "native/draxo/pools/policy/hybrid_policy.h"
#include "native/draxo/pools/policy/policy_session.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using testing::ConnResult;

class HybridDialPolicyTest : public testing::HybridDialTest {
 protected:
  void SetUp() override {
    classify->nextID = 21;
    create(modeHybrid, classify);
    pool->learn(session);
  }
  std::shared_ptr<hybridConn> open(bool bulk) {
    classify->nextBulk = bulk;
    ConnResult conn = dialTCP("198.51.100.4:443");
    EXPECT_TRUE(conn) << conn.error();
    return conn ? std::dynamic_pointer_cast<hybridConn>(*conn) : nullptr;
  }

  const std::string key = "00112233aabbccdd";
  hybridPolicy policy{[this] { return clock.wallNow(); }};
  std::shared_ptr<policySession> session =
      policySession::make(policy, key, modeHybrid, false, clock, runtimeScheduler(rt));
  std::shared_ptr<testing::RecordingClassifier> classify = std::make_shared<testing::RecordingClassifier>();
};

TEST_F(HybridDialPolicyTest, BulkFlowsOpenedTogetherAreScoredAsOneGroup) {
  auto first = open(true);
  clock.advance(50ms);
  auto second = open(true);
  auto interactive = open(false);
  ASSERT_TRUE(first && second && interactive);
  EXPECT_EQ(d1().dials(), 2u);
  EXPECT_EQ(d2().dials(), 1u);

  first->delivered(900000, clock.now());
  second->delivered(700000, clock.now());
  interactive->delivered(1000, clock.now());
  EXPECT_EQ(pool->delivered(), 1601000u);

  clock.advance(11s);
  EXPECT_EQ(policy.samples(key), 0);
  clock.advance(2s);
  ASSERT_EQ(policy.samples(key), 1);
  const auto net = policy.held(key);
  ASSERT_TRUE(net.has_value());
  // Two flows: the small class, in the hybrid mode; every byte the pool delivered counts.
  const auto& samples = net->Class[policySmall].Samples[modeHybrid];
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_NEAR(samples[0].Score, 8.0 * 1601000 / 1000000 / 12, 1e-9);
}

TEST_F(HybridDialPolicyTest, AGroupInWhichAFlowFellBackGivesNoSample) {
  auto first = open(true);
  d1().setUp(0);  // the next bulk flow has to go to protocol 2
  auto second = open(true);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(pool->fallbacks(), 1u);
  first->delivered(2000000, clock.now());
  clock.advance(13s);
  EXPECT_EQ(policy.samples(key), 0);
}

}  // namespace
}  // namespace korvel::core::pools
