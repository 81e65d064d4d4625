// The reasons a cancellation can give, their keys, and the retention offer each reason
// gets with and without a recent connection failure; the choice's comment is trimmed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/cancel_reason.h"

namespace korvel::app {
namespace {

// The size and the two ends pin the order of the list as well as its content, so adding or moving
// a reason at either end shows up here.
TEST(CancelReasonTest, ReasonsAndTheirKeys) {
  ASSERT_EQ(kCancelReasons.size(), 8u);
  EXPECT_EQ(kCancelReasons.front(), "too_expensive");
  EXPECT_EQ(kCancelReasons.back(), "other");
  EXPECT_EQ(cancelReasonRowKey("slow"), "cancel-reason-slow");
  EXPECT_EQ(cancelReasonLabelKey("no_location"), "recurring_cancel_reason_no_location");
  EXPECT_TRUE(isCancelReason("testing"));
  // Keys are matched exactly: a capital letter is enough to make the text no reason, and so is
  // having no text.
  EXPECT_FALSE(isCancelReason("Testing"));
  EXPECT_FALSE(isCancelReason(""));
}

TEST(CancelReasonTest, RetentionOffers) {
  struct Case {
    const char* reason;
    bool noRecentFailures;
    RetentionOffer offer;
  };
  // Only "not_working" appears with both flags, because there the flag changes the offer: without
  // recent failures it gets its own key and a true second member, with them the plain key and
  // false.
  const std::vector<Case> cases = {
      {"not_working", true, {"cancel_offer_not_working_no_failures", true}},
      {"not_working", false, {"cancel_offer_not_working", false}},
      {"slow", true, {"cancel_offer_slow", false}},
      {"too_expensive", false, {"cancel_offer_too_expensive", false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(retentionOfferFor(c.reason, c.noRecentFailures), c.offer) << c.reason << " " << c.noRecentFailures;
  }
}

TEST(CancelReasonTest, ChoiceTrimsTheComment) {
  EXPECT_EQ(CancelReasonChoice::make("slow", " \t\n ").comment, "");
  EXPECT_EQ(CancelReasonChoice::make("slow", "  at night \n").comment, "at night");
  // Trimming stops at the ends, so the two spaces inside "a  b" stay.
  EXPECT_EQ(CancelReasonChoice::make("slow", "a  b", true, false), (CancelReasonChoice{"slow", "a  b", true, false}));
}

}  // namespace
}  // namespace korvel::app
