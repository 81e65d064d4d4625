#include "app/services/checkout/checkout_open_policy.h"

#include <gtest/gtest.h>

#include "app/services/checkout/store_checkout_context.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

TEST(CheckoutOpenPolicyTest, AbPropsHoldTheTrimmedValueOnlyWhenNonEmpty) {
  CheckoutOpenPolicy policy;
  EXPECT_TRUE(policy.abProps().empty());
  policy.setCheckoutAb("  b ");
  EXPECT_EQ(policy.abProps(), (std::map<std::string, std::string>{{"checkout_ab", "b"}}));
  policy.setCheckoutAb("   ");
  EXPECT_TRUE(policy.abProps().empty());
}

TEST(CheckoutOpenPolicyTest, SbpDefaultIsStoredOnlyForTheCurrentRevision) {
  CheckoutOpenPolicy policy;
  policy.recordRuSbpV1Default(true, 0);
  EXPECT_FALSE(policy.ruSbpV1Default());  // no revision known yet
  int current = 3;
  policy.setCurrentRevision([&current] { return current; });
  policy.recordRuSbpV1Default(false, 2);
  EXPECT_FALSE(policy.ruSbpV1Default());
  policy.recordRuSbpV1Default(false, 3);
  EXPECT_EQ(policy.ruSbpV1Default(), false);
  EXPECT_EQ(policy.ruSbpV1DefaultRevision(), 3);
}

TEST(VpnStatusDesignFlagTest, BlankDesignsChangeNothingAndEqualOnesAreSilent) {
  int heard = 0;
  toolkit::async::ListenerHandle handle = VpnStatusDesignFlag::design().addScopedListener([&heard] { ++heard; });
  const std::string before = VpnStatusDesignFlag::design().value();
  VpnStatusDesignFlag::applyServerDesign("   ");
  EXPECT_EQ(VpnStatusDesignFlag::design().value(), before);
  VpnStatusDesignFlag::applyServerDesign(" Compact-Test ");
  EXPECT_EQ(VpnStatusDesignFlag::design().value(), "compact-test");
  VpnStatusDesignFlag::applyServerDesign("compact-test");
  EXPECT_EQ(heard, before == "compact-test" ? 0 : 1);
}

class StoreCheckoutContextTest : public testing::AppLoopTest {};

TEST_F(StoreCheckoutContextTest, HasNoHeadersOnThisPlatform) {
  EXPECT_TRUE(await(StoreCheckoutContext::headers()).empty());
}

}  // namespace
}  // namespace korvel::app
