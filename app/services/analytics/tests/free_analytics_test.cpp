// The free tier's events reach the app's recorder with their properties, and never fail their
// caller.

#include <gtest/gtest.h>

#include "app/services/analytics/free_analytics.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"

namespace korvel::app {
namespace {

class FreeAnalyticsTest : public testing::AppLoopTest {
 protected:
  ~FreeAnalyticsTest() override {
    // Runs the work that is still queued while the account is signed in; signing out first would
    // change where it goes. The recorded member is destroyed after this body, so it is still there
    // for that work.
    executor.runUntilIdle();
    testing::signOutForTest();
  }
  testing::RecordedEvents recorded;
};

TEST_F(FreeAnalyticsTest, AnEventGoesToTheSignedInAccountsQueue) {
  testing::signInForTest("owner-1");
  FreeAnalytics::track("free_connect_attempt", {{"placement", "deeplink"}, {"route_points", 2}, {"takeover", false}});
  FreeAnalytics::track("free_page_view", json::Json("not an object"));
  // Moving the executor's clock lets delayed work come due without real waiting, and
  // runUntilIdle() then finishes what it started.
  executor.advance(std::chrono::seconds(5));
  executor.runUntilIdle();
  const std::vector<json::Json> attempts = recorded.named("account_owner-1", "free_connect_attempt");
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0]["props"].value("placement", ""), "deeplink");
  EXPECT_EQ(attempts[0]["props"].value("route_points", 0), 2);
  EXPECT_EQ(recorded.named("account_owner-1", "free_page_view").size(), 1u) << "properties that are no object: none";
}

TEST_F(FreeAnalyticsTest, SignedOutNothingIsRecordedAndNothingFails) {
  testing::signOutForTest();
  FreeAnalytics::track("free_released", {{"placement", "free_page"}});
  executor.advance(std::chrono::seconds(5));
  executor.runUntilIdle();
  // The anonymous queue is the one to check: an event routed as in recordAnywhere would turn up
  // there when nobody is signed in.
  EXPECT_TRUE(recorded.named("anonymous", "free_released").empty());
}

}  // namespace
}  // namespace korvel::app
