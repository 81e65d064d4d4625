// The subscription slot answer: integers read leniently, sources kept in order, the copies
// for one tier and without the stores, and the lines that name the free slots.

#include "app/services/checkout/subscription_slots.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

namespace l10n = toolkit::l10n;

SubscriptionSlots slotsOf(const char* text) { return SubscriptionSlots::fromJson(json::parse(text).value()); }

TEST(SubscriptionSlotsTest, IntegersAreReadLenientlyAndSourcesKeepTheirFields) {
  const SubscriptionSlots slots = slotsOf(
      R"({"quantity": "5", "available": 2, "sources": [{"managed_by": "apple", "recurring_id": 7, "quantity": 3,
          "free": "1", "vpn_tier": "shared", "provider": "x", "used": 2}, {"quantity": 2.5, "free": "one"}, "junk", 4]})");
  EXPECT_EQ(slots.quantity, 5);
  EXPECT_EQ(slots.available, 2);
  ASSERT_EQ(slots.sources.size(), 2u) << "elements that are not objects are skipped";
  EXPECT_EQ(slots.sources[0], (SubscriptionSlotSource{.vpnTier = "shared", .managedBy = "apple", .recurringId = 7,
                                                      .quantity = 3, .free = 1}));
  EXPECT_EQ(slots.sources[1], (SubscriptionSlotSource{})) << "a real number and a word read as 0; managed by a gateway";
  EXPECT_EQ(slotsOf(R"({"quantity": "x", "available": null, "sources": {"a": 1}})"), noSubscriptionSlots());
}

constexpr const char* kMixed =
    R"({"quantity": 9, "available": 9, "sources": [{"quantity": 3, "free": 1, "vpn_tier": "shared"},
        {"quantity": 2, "free": 2, "vpn_tier": "personal", "managed_by": "google"}, {"quantity": 4, "free": 0}]})";

TEST(SubscriptionSlotsTest, ATierKeepsItsSourcesAndSumsThemOnlyWhenSomeWereLeftOut) {
  const SubscriptionSlots mixed = slotsOf(kMixed);
  const SubscriptionSlots personal = mixed.forTier("personal");
  EXPECT_EQ(personal.sources.size(), 2u) << "no tier counts as personal";
  EXPECT_EQ(personal.quantity, 6);
  EXPECT_EQ(personal.available, 2);
  const SubscriptionSlots shared = mixed.forTier("shared");
  EXPECT_EQ(shared.quantity, 3);
  EXPECT_EQ(shared.available, 1);

  const SubscriptionSlots allPersonal = slotsOf(R"({"quantity": 9, "available": 4, "sources": [{"quantity": 2}]})");
  EXPECT_EQ(allPersonal.forTier("personal"), allPersonal) << "nothing left out: the backend's totals stand";
  const SubscriptionSlots bare = slotsOf(R"({"quantity": 3, "available": 3})");
  EXPECT_EQ(bare.forTier("shared"), bare) << "no sources: stands as sent";
}

TEST(SubscriptionSlotsTest, WithoutStoreDropsTheStoreBilledSources) {
  const SubscriptionSlots web = slotsOf(kMixed).withoutStore();
  ASSERT_EQ(web.sources.size(), 2u);
  EXPECT_EQ(web.quantity, 7);
  EXPECT_EQ(web.available, 1);
  const SubscriptionSlots gateways = slotsOf(R"({"quantity": 8, "available": 8, "sources": [{"quantity": 1}]})");
  EXPECT_EQ(gateways.withoutStore(), gateways) << "a source without managed_by stays";
}

TEST(SubscriptionSlotsTest, StoreSourceSkipsEmptySources) {
  const SubscriptionSlots slots = slotsOf(
      R"({"sources": [{"managed_by": "google", "quantity": 0, "recurring_id": 1},
                      {"managed_by": "apple", "quantity": 2, "recurring_id": 2},
                      {"managed_by": "google", "quantity": 1, "recurring_id": 3}]})");
  ASSERT_TRUE(slots.storeSource("google"));
  EXPECT_EQ(slots.storeSource("google")->recurringId, 3);
  EXPECT_FALSE(slots.storeSource("gateway"));
}

TEST(SubscriptionSlotsTest, FreeSlotsAreDescribedOneLineEachInOrder) {
  const l10n::Localizations texts(
      l10n::Locale("en"),
      l10n::Translations::parse(R"({"slot_source_free": "{name}: {count}", "slot_source_gateway": "sub {id}",
                                   "slot_source_apple": "apple", "slot_source_google": "google"})"),
      l10n::Locale("en"), l10n::Translations());
  const SubscriptionSlots slots = slotsOf(
      R"({"sources": [{"managed_by": "apple", "free": 0}, {"recurring_id": 42, "free": 2},
                      {"managed_by": "google", "free": 1}]})");
  EXPECT_EQ(slots.withFreeSlots().size(), 2u);
  EXPECT_EQ(slots.describeFreeSlots(texts), "sub 42: 2\ngoogle: 1");
  EXPECT_EQ(noSubscriptionSlots().describeFreeSlots(texts), "");
}

}  // namespace
}  // namespace korvel::app
