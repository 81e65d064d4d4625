/*
 * Checks that the policy trims its A/B value, that it stores a default only for the current
 * account revision, and that this platform adds no store headers.
 */
#include "app/services/checkout/checkout_open_policy.h"

#include <gtest/gtest.h>

#include "app/services/checkout/store_checkout_context.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

TEST(CheckoutOpenPolicyTest, AbPropsHoldTheTrimmedValueOnlyWhenNonEmpty) {
  CheckoutOpenPolicy policy;
  EXPECT_TRUE(policy.abProps().empty());
  policy.setCheckoutAb("  b ");
  // The outer parentheses stop the macro from splitting the map type at its commas.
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
  // The calls carried revisions 0, 2 and 3, so a stored 3 shows that the last one was kept.
  EXPECT_EQ(policy.ruSbpV1DefaultRevision(), 3);
}

class StoreCheckoutContextTest : public testing::AppLoopTest {};

TEST_F(StoreCheckoutContextTest, HasNoHeadersOnThisPlatform) {
  EXPECT_TRUE(await(StoreCheckoutContext::headers()).empty());
}

}  // namespace
}  // namespace korvel::app
