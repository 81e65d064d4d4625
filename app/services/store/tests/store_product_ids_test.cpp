#include "app/services/store/ids/store_product_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/services/store/ids/store_product_id_sets.h"
#include "app/services/store/verification/store_verification_observation.h"

namespace korvel::app {
namespace {

TEST(StoreProductIdsTest, OnlyWholeSharedIdsOfTheFourTermsAndTiersTwoToTwentyAreShared) {
  struct Case {
    const char* id;
    bool shared;
  };
  const Case cases[] = {
      {"app.korvelvpn.shared.purchase.month", true},     {"app.korvelvpn.shared.sub.3months", true},
      {"app.korvelvpn.shared.sub.trial.12months", true}, {"app.korvelvpn.shared.p.q2.6months", true},
      {"app.korvelvpn.shared.sub.q20.12months", true},   {"app.korvelvpn.shared.p.q1.month", false},
      {"app.korvelvpn.shared.sub.q21.month", false},     {"app.korvelvpn.shared.sub.2months", false},
      {"app.korvelvpn.subscription.month", false},       {"x.app.korvelvpn.shared.sub.month", false},
      {"app.korvelvpn.shared.sub.month.x", false},       {"APP.KORVELVPN.SHARED.SUB.MONTH", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSharedStoreProductId(c.id), c.shared) << c.id;
  EXPECT_TRUE(isSharedVpnStoreProductId("app.korvelvpn.shared.purchase.12months"));
  EXPECT_FALSE(isSharedVpnStoreProductId("app.korvelvpn.shared.p.q2.12months"));
  EXPECT_FALSE(isSharedVpnStoreProductId("app.korvelvpn.shared.purchase.2months"));
}

// Every id kind: built from a term and a quantity, then read back. Reading back the term of a
// tier is where a quantity digit could be taken for the term.
TEST(StoreProductIdsTest, EveryKindIsBuiltAndReadsBackItsTermAndQuantity) {
  struct Case {
    std::string id;
    std::string expected;
    int months;
    int quantity;
    bool subscriptionTier;
    bool trial;
  };
  const Case cases[] = {
      {storeProductIdForQuantity(1, 1), "app.korvelvpn.subscription.month", 1, 1, false, false},
      {storeProductIdForQuantity(2, 3), "app.korvelvpn.subscription.qty3.month", 1, 3, true, false},
      {storeProductIdForQuantity(12, 25), "app.korvelvpn.subscription.qty20.12months", 12, 20, true, false},
      {storeProductIdForQuantity(6, 0), "app.korvelvpn.subscription.6months", 6, 1, false, false},
      {storeProductIdForQuantity(3, 7), "app.korvelvpn.subscription.qty7.3months", 3, 7, true, false},
      {storeTrialProductId(12), "app.korvelvpn.subscription.trial.12months", 12, 1, false, true},
      {storeOneTimeProductId(3, false, 5), "app.korvelvpn.purchase.3months", 3, 1, false, false},
      // One-time tiers carry their quantity in the id, but it is not read back.
      {storeOneTimeProductId(6, true, 5), "app.korvelvpn.purchase.qty5.6months", 6, 1, false, false},
      {storeOneTimeProductId(1, true, 40), "app.korvelvpn.purchase.qty20.month", 1, 1, false, false},
      {sharedVpnStoreProductId(6), "app.korvelvpn.shared.purchase.6months", 6, 1, false, false},
      {sharedOneTimeProductId(6, false, 1), "app.korvelvpn.shared.purchase.6months", 6, 1, false, false},
      {sharedOneTimeProductId(6, true, 2), "app.korvelvpn.shared.p.q2.6months", 6, 2, false, false},
      {sharedOneTimeProductId(3, true, 3), "app.korvelvpn.shared.p.q3.3months", 3, 3, false, false},
      {sharedSubscriptionProductId(1), "app.korvelvpn.shared.sub.month", 1, 1, false, false},
      {sharedSubscriptionProductId(12, 20), "app.korvelvpn.shared.sub.q20.12months", 12, 20, true, false},
      {sharedSubscriptionProductId(12, 12), "app.korvelvpn.shared.sub.q12.12months", 12, 12, true, false},
      {sharedTrialProductId(12), "app.korvelvpn.shared.sub.trial.12months", 12, 1, false, true},
      {"app.korvelvpn.gift.1month.q1", "app.korvelvpn.gift.1month.q1", 1, 1, false, false},
      {"app.korvelvpn.gift.sub.12months", "app.korvelvpn.gift.sub.12months", 12, 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.id, c.expected);
    EXPECT_EQ(storeProductDurationMonths(c.id), c.months) << c.id;
    EXPECT_EQ(storeProductQuantity(c.id), c.quantity) << c.id;
    EXPECT_EQ(isStoreSubscriptionTierId(c.id), c.subscriptionTier) << c.id;
    EXPECT_EQ(isStoreTrialProductId(c.id), c.trial) << c.id;
  }
}

TEST(StoreProductIdsTest, IdsThatNameNoTermOrNoTierReadAsNoneAndOne) {
  EXPECT_EQ(storeProductDurationMonths("app.korvelvpn.purchase"), 0);
  EXPECT_EQ(storeProductDurationMonths("legacy.subscription.12m"), 12);
  EXPECT_EQ(storeProductDurationMonths(""), 0);
  EXPECT_EQ(storeProductDurationMonths("app.korvelvpn.subscription.99999999999months"), 0);
  EXPECT_EQ(storeProductQuantity("app.korvelvpn.subscription.qty21.month"), 1);
  EXPECT_EQ(storeProductQuantity("app.korvelvpn.subscription.qty1.month"), 1);
  EXPECT_EQ(storeProductQuantity("app.korvelvpn.subscription.qty99999999999.month"), 1);
}

TEST(StoreProductIdsTest, SharedBuildersRefuseTermsQuantitiesAndStoresWithoutAProduct) {
  struct Case {
    const char* name;
    std::function<std::string()> build;
    const char* argument;
    const char* message;
    long long value;
  };
  const Case cases[] = {
      {"term of two", [] { return sharedSubscriptionProductId(2); }, "months", "Unsupported Shared period", 2},
      {"trial term", [] { return sharedTrialProductId(0); }, "months", "Unsupported Shared period", 0},
      {"seat", [] { return sharedVpnStoreProductId(24); }, "months", "Unsupported Shared period", 24},
      {"21 seats", [] { return sharedSubscriptionProductId(1, 21); }, "quantity", "Shared quantity must be 1..20", 21},
      {"no seats", [] { return sharedOneTimeProductId(1, true, 0); }, "quantity", "Shared quantity must be 1..20", 0},
      {"tier outside the play store", [] { return sharedOneTimeProductId(6, false, 2); }, "quantity",
       "Apple Shared consumable packages have no approved SKU", 2},
  };
  for (const Case& c : cases) {
    try {
      const std::string id = c.build();
      ADD_FAILURE() << c.name << " built " << id;
    } catch (const StoreProductIdError& error) {
      EXPECT_EQ(error.name, c.argument) << c.name;
      EXPECT_STREQ(error.what(), c.message) << c.name;
      EXPECT_EQ(error.value, c.value) << c.name;
    }
  }
}

TEST(StoreProductIdSetsTest, TheCatalogueAsksForEveryIdOnceInFamilyOrder) {
  const StoreIdList ids = storeCatalogQueryIds();
  ASSERT_EQ(ids.size(), 334u);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 334u);
  EXPECT_EQ(ids.front(), "app.korvelvpn.purchase.month");
  EXPECT_EQ(ids[4], "app.korvelvpn.gift.1month.q1");
  EXPECT_EQ(ids[10], "app.korvelvpn.shared.purchase.month");
  EXPECT_EQ(ids.back(), "app.korvelvpn.shared.p.q20.12months");
  EXPECT_EQ(allSubscriptionProductIds().size(), 168u);
  EXPECT_EQ(productIdsQuantityTiers()[19], "app.korvelvpn.subscription.qty2.3months");
  EXPECT_EQ(standardSubscriptionIds()[4], "app.korvelvpn.subscription.trial.month");
  EXPECT_EQ(productIdsSharedSubscription()[1], "app.korvelvpn.shared.sub.trial.month");
  // Every id the store is asked for is one this grammar reads a term from.
  for (const std::string& id : ids) EXPECT_NE(storeProductDurationMonths(id), 0) << id;
}

TEST(StoreProductIdSetsTest, PurchaseModesFollowTheIdSets) {
  struct Case {
    std::optional<std::string> id;
    bool subscription;
    bool oneTime;
  };
  const Case cases[] = {
      {std::nullopt, false, false},
      {"app.korvelvpn.shared.p.q5.month", false, true},
      {"app.korvelvpn.subscription.trial.month", true, false},
      {"app.korvelvpn.subscription.qty4.6months", true, false},
      {"app.korvelvpn.shared.sub.q3.3months", true, false},
      {"app.korvelvpn.purchase.qty20.12months", false, true},
      {"app.korvelvpn.shared.purchase.month", false, true},
      {"app.korvelvpn.gift.sub.1month", false, false},
      {"app.korvelvpn.gift.1month.q1", false, false},
      {"app.korvelvpn.subscription.qty21.month", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesStorePurchaseMode(c.id, true), c.subscription) << c.id.value_or("none");
    EXPECT_EQ(matchesStorePurchaseMode(c.id, false), c.oneTime) << c.id.value_or("none");
  }
  EXPECT_TRUE(isGiftStoreProduct("app.korvelvpn.gift.3months.q1"));
  EXPECT_FALSE(isGiftStoreProduct("app.korvelvpn.gift.sub.3months"));
  EXPECT_TRUE(isGiftSubscriptionStoreProduct("app.korvelvpn.gift.sub.3months"));
}

TEST(StoreProductIdsTest, AVerificationObservationNamesItsStageAndLeavesOutWhatIsUnknown) {
  const StoreVerificationObservation known{.statusCode = 200, .response = {{"ok", true}}, .code = "verified", .transport = "https"};
  EXPECT_EQ(known.props(StoreVerificationStage::recovery),
            (json::Json{{"verification_stage", "recovery"},
                        {"verification_http_status", 200},
                        {"verification_response", {{"ok", true}}},
                        {"verification_code", "verified"},
                        {"verification_transport", "https"}}));
  const StoreVerificationObservation unknown{.transport = "offline"};
  EXPECT_EQ(unknown.props(StoreVerificationStage::checkout),
            (json::Json{{"verification_stage", "checkout"}, {"verification_response", nullptr}, {"verification_transport", "offline"}}));
}

}  // namespace
}  // namespace korvel::app
