// The subscription slot answer: read from numbers or text, and narrowed to one tier.

#include "app/services/checkout/subscription_slots.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

SubscriptionSlots slotsOf(const char* text) { return SubscriptionSlots::fromJson(json::parse(text).value()); }

TEST(SubscriptionSlotsTest, CountsAreReadFromNumbersOrTextAndSourcesKeepTheirTier) {
  const SubscriptionSlots slots = slotsOf(
      R"({"quantity": "5", "available": 2, "sources": [{"managed_by": "apple", "recurring_id": 7, "quantity": 3,
          "available": "1", "vpn_tier": "shared"}, {"quantity": 2, "available": 1}, "junk"]})");
  EXPECT_EQ(slots.quantity, 5);
  EXPECT_EQ(slots.available, 2);
  ASSERT_EQ(slots.sources.size(), 2u);
  EXPECT_EQ(slots.sources[0].managedBy, "apple");
  EXPECT_EQ(slots.sources[0].recurringId, "7");
  EXPECT_EQ(slots.sources[0].available, 1);
  EXPECT_EQ(slots.sources[1].managedBy, "gateway") << "the default manager";
  EXPECT_EQ(slotsOf(R"({"quantity": "x", "available": null})"), SubscriptionSlots{});
}

TEST(SubscriptionSlotsTest, NarrowingSumsTheKeptSourcesOnlyWhenSomeWereRemoved) {
  const SubscriptionSlots mixed = slotsOf(
      R"({"quantity": 9, "available": 9, "sources": [{"quantity": 3, "available": 1, "vpn_tier": "shared"},
          {"quantity": 2, "available": 2, "vpn_tier": "personal"}, {"quantity": 4, "available": 0}]})");
  const SubscriptionSlots personal = mixed.narrowedTo("personal");
  EXPECT_EQ(personal.sources.size(), 2u);
  EXPECT_EQ(personal.quantity, 6);
  EXPECT_EQ(personal.available, 2);
  const SubscriptionSlots shared = mixed.narrowedTo("shared");
  EXPECT_EQ(shared.quantity, 3);
  EXPECT_EQ(shared.available, 1);

  const SubscriptionSlots allPersonal = slotsOf(R"({"quantity": 9, "available": 4, "sources": [{"quantity": 2}]})");
  EXPECT_EQ(allPersonal.narrowedTo("personal"), allPersonal) << "nothing removed: stands as sent";
  const SubscriptionSlots bare = slotsOf(R"({"quantity": 3, "available": 3})");
  EXPECT_EQ(bare.narrowedTo("shared"), bare) << "no sources: stands as sent";
}

}  // namespace
}  // namespace korvel::app
