/*
 * Checks the attempt properties and the checkout steps by setting the static members by hand and
 * reading the results back. Both classes keep their state for the whole process. The first test
 * therefore calls clear at both ends, and the second takes its sink out again.
 */
#include "app/services/analytics/nopay/nopay_checkout_bridge.h"
#include "app/services/analytics/nopay/nopay_correlation.h"

#include <gtest/gtest.h>

#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvel::app {
namespace {

TEST(NopayCorrelationTest, OnlyTheFollowedEventsCarryTheAttemptWhileItRuns) {
  NopayCorrelation::clear();
  EXPECT_EQ(NopayCorrelation::propsFor("login_failed"), json::Json::object()) << "no attempt";
  NopayCorrelation::attemptId = "a-1";
  NopayCorrelation::active = true;
  EXPECT_EQ(NopayCorrelation::propsFor("checkout_attempt_started"),
            (json::Json{{"nopay_attempt_id", "a-1"}, {"nopay_mode", "nopay"}}));
  // Up to here the result has no nopay_trial_id key at all; it appears only once an id is set.
  NopayCorrelation::trialId = 7;
  EXPECT_EQ(NopayCorrelation::propsFor("disconnected")["nopay_trial_id"], 7);
  EXPECT_EQ(NopayCorrelation::propsFor("connected"), json::Json::object()) << "not followed";
  NopayCorrelation::active = false;
  EXPECT_EQ(NopayCorrelation::propsFor("disconnected"), json::Json::object()) << "not active";
  NopayCorrelation::clear();
}

TEST(NopayCheckoutBridgeTest, CheckoutStepsReachTheSinkOnlyWhenOneIsSet) {
  std::vector<std::pair<std::string, json::Json>> steps;
  NopayCheckoutBridge::sink = nullptr;
  NopayCheckoutBridge::observe("checkout_attempt_started", {{"method", "card"}, {"trial", true}});
  EXPECT_FALSE(NopayCheckoutBridge::trial) << "nothing without a sink";
  // Holds a reference to the local steps, so it must be replaced before the test ends.
  NopayCheckoutBridge::sink = [&](std::string step, json::Json data) { steps.emplace_back(step, data); };
  NopayCheckoutBridge::observe("checkout_attempt_started",
                               {{"method", std::string(30, 'm')}, {"trial", true}, {"subscribe", false}});
  EXPECT_TRUE(NopayCheckoutBridge::trial);
  EXPECT_TRUE(NopayCheckoutBridge::oneTime);
  NopayCheckoutBridge::observe("checkout_attempt_order_created", {{"invoice_id", "42"}});
  NopayCheckoutBridge::observe("checkout_attempt_order_created", {{"invoice_id", 43}, {"ok", false}});
  NopayCheckoutBridge::observe("checkout_attempt_order_created", {{"invoice_id", 0}});
  NopayCheckoutBridge::sink = [](std::string, json::Json) { throw std::runtime_error("sink failed"); };
  NopayCheckoutBridge::observe("checkout_attempt_order_created", {{"invoice_id", 44}});  // swallowed
  NopayCheckoutBridge::sink = nullptr;
  // Of the four events seen by the recording sink, the one with "ok" false and the one with id 0
  // give no step.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].first, "method_selected");
  EXPECT_EQ(steps[0].second["method"], std::string(24, 'm'));
  // The text "42" arrives as the number 42.
  EXPECT_EQ(steps[1], (std::pair<std::string, json::Json>{"order_created", {{"invoice_id", 42}}}));
}

}  // namespace
}  // namespace korvel::app
