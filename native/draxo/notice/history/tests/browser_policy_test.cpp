#include "native/draxo/notice/history/browser_policy.h"

#include "lib/crypto/insecure_seeded_random.h"
#include "lib/time/virtual_clock.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvel::core::notice {
namespace {

using testing::draxo_signing::samplePlan;
using testing::draxo_signing::sampleProfile;
using testing::draxo_signing::signProfile;
using testing::draxo_signing::TestTrustRoot;

constexpr std::string_view kTicket = "0123456789abcdef0123456789abcdef";

class FakeTunnel final : public StartedTunnel {
 public:
  const runtime::CancelToken& context() const override { return ctx.token; }
  bool IsConnected() const override { return connected; }
  bool CanReconnect() const override { return reconnect; }
  runtime::WithCancel ctx = runtime::CancelToken().withCancel();
  bool connected = true;
  bool reconnect = true;
};

struct BindWorld {
  BindWorld() : history(clock, random) {
    auto prepared = history.prepareVerified(profile, signProfile(root, profile).marshalJSON(), ticket,
                                            runtime::CancelToken());
    EXPECT_TRUE(prepared) << prepared.error().message();
    lease = *prepared;
    lease->setContext(tunnel->context());
    EXPECT_TRUE(history.commit(lease));
  }

  bool bind() { return policy.bindSuccessfulStart(tunnel, lease, plan, "envelope", "roots", signer); }

  time::VirtualClock clock;
  crypto::InsecureSeededRandom random{3};
  BlockedHistoryRegistry history;
  BrowserPolicyRegistry policy;
  TestTrustRoot root = TestTrustRoot::generate("policy-root");
  draxo::Profile profile = sampleProfile(clock.wallNow());
  std::string ticket{kTicket};
  std::shared_ptr<FakeTunnel> tunnel = std::make_shared<FakeTunnel>();
  std::shared_ptr<BlockedHistoryLease> lease;
  std::shared_ptr<const split::Plan> plan = std::make_shared<const split::Plan>(samplePlan());
  std::shared_ptr<pools::tunnelSigner> signer = *pools::newTunnelSigner(crypto::Bytes(pools::kDeviceSeedBytes, 5));
};

TEST(BrowserPolicy, BindsTheStartUntilItsTunnelEnds) {
  BindWorld w;
  ASSERT_TRUE(w.bind());
  auto bound = w.policy.committed();
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->lease, w.lease);
  EXPECT_EQ(bound->envelope, "envelope");
  EXPECT_EQ(bound->roots, "roots");
  EXPECT_TRUE(bound->ready());
  w.tunnel->ctx.cancel();
  EXPECT_EQ(w.policy.committed(), nullptr);
}

struct RefusalCase {
  const char* name;
  std::function<void(BindWorld&)> spoil;
};

class BrowserPolicyRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BrowserPolicyRefusal, KeepsNothing) {
  BindWorld w;
  GetParam().spoil(w);
  EXPECT_FALSE(w.bind());
  EXPECT_EQ(w.policy.committed(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserPolicyRefusal,
    ::testing::Values(
        RefusalCase{"NoTunnel", [](BindWorld& w) { w.tunnel.reset(); }},
        RefusalCase{"NoLease", [](BindWorld& w) { w.lease.reset(); }},
        RefusalCase{"NoPlan", [](BindWorld& w) { w.plan.reset(); }},
        RefusalCase{"NoSigner", [](BindWorld& w) { w.signer.reset(); }},
        RefusalCase{"TunnelDown", [](BindWorld& w) { w.tunnel->connected = false; }},
        RefusalCase{"NoReconnect", [](BindWorld& w) { w.tunnel->reconnect = false; }},
        RefusalCase{"TunnelEnded", [](BindWorld& w) { w.tunnel->ctx.cancel(); }},
        RefusalCase{"LeaseOfAnotherContext",
                    [](BindWorld& w) { w.lease->setContext(runtime::CancelToken().withCancel().token); }},
        RefusalCase{"LeaseSuperseded",
                    [](BindWorld& w) {
                      auto newer = w.history.prepare(w.profile);
                      ASSERT_TRUE(newer);
                      (*newer)->setContext(w.tunnel->context());
                      ASSERT_TRUE(w.history.commit(*newer));
                    }},
        RefusalCase{"StartWithoutTicket",
                    [](BindWorld& w) {
                      auto bare = w.history.prepare(w.profile);
                      ASSERT_TRUE(bare);
                      (*bare)->setContext(w.tunnel->context());
                      ASSERT_TRUE(w.history.commit(*bare));
                      w.lease = *bare;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserPolicy, NeverKeepsADroppedTunnelAlive) {
  BindWorld w;
  ASSERT_TRUE(w.bind());
  std::weak_ptr<FakeTunnel> watched = w.tunnel;
  w.tunnel.reset();
  EXPECT_TRUE(watched.expired());
  auto bound = w.policy.committed();
  ASSERT_NE(bound, nullptr);
  EXPECT_FALSE(bound->ready());
}

TEST(BrowserPolicy, GivesUpWhenTheHistoryIsBusy) {
  BindWorld w;
  auto held = w.history.tryLock();
  ASSERT_TRUE(held.owns_lock());
  EXPECT_FALSE(w.bind());
  held.unlock();
  EXPECT_TRUE(w.bind());
}

TEST(BrowserPolicy, ALaterStartReplacesTheBoundOneAndTheOldTunnelsEndLeavesIt) {
  BindWorld w;
  ASSERT_TRUE(w.bind());
  auto nextTunnel = std::make_shared<FakeTunnel>();
  auto next = w.history.prepareVerified(w.profile, signProfile(w.root, w.profile).marshalJSON(), kTicket,
                                        runtime::CancelToken());
  ASSERT_TRUE(next);
  (*next)->setContext(nextTunnel->context());
  ASSERT_TRUE(w.history.commit(*next));
  ASSERT_TRUE(w.policy.bindSuccessfulStart(nextTunnel, *next, w.plan, "e2", "r2", w.signer));
  w.tunnel->ctx.cancel();
  auto bound = w.policy.committed();
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->lease, *next);
}

}  // namespace
}  // namespace korvel::core::notice
