// Over real TLS against the local test backend: the page reads the account's free slots at
// start, offers one for the location being bought, orders the location into it after the
// confirmation and closes with true; a slot that is gone by then is told, and the slots are
// read again. The referral balance is loaded for the account at start.

#include <gtest/gtest.h>

#include <string>

#include "app/pages/subscription/slots/page_slots.h"
#include "app/pages/subscription/slots/slot_cards.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/billing/referral_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;

class FreeSlotTlsTest : public subscription_testing::SubscriptionPageTlsTest {
 protected:
  backend::OrderRoutes& orders() { return server->serviceApi().module<backend::OrderRoutes>(); }

  void giveSlots(int free) {
    orders().setSources(json::Json::array({json::Json{{"managed_by", "gateway"},
                                                      {"recurring_id", 31},
                                                      {"quantity", 3},
                                                      {"free", free},
                                                      {"vpn_tier", "personal"}}}));
  }
  void openForLocation() {
    world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"});
    ASSERT_TRUE(world().settle([&] { return world().page()._slots.available > 0; }));
  }
};

TEST_F(FreeSlotTlsTest, AFreeSlotTakesTheLocationAndClosesThePage) {
  giveSlots(1);
  openForLocation();
  ASSERT_TRUE(freeSlotOfferSlots(world().page()).has_value());

  toolkit::async::Task<void> using_ = useFreeSlotNow(world().page().self());
  ASSERT_TRUE(world().settle([&] { return world().shows(kFreeSlotConfirmKey); }));
  world().tap(kFreeSlotConfirmKey);
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
  EXPECT_EQ(world().closed.value(), std::optional<bool>(true));

  const json::Json sent = orders().orders();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["use_subscription_slot"], json::Json(true));
  EXPECT_EQ(sent[0]["group_id"], json::Json("nl"));
  EXPECT_EQ(sent[0]["city_id"], json::Json("ams"));
  EXPECT_EQ(sent[0]["pricing_id"], json::Json("501-m1"));  // the monthly plan
  EXPECT_FALSE(sent[0].contains("vpn_tier"));
}

TEST_F(FreeSlotTlsTest, ASlotGoneMeanwhileIsToldAndTheSlotsAreReadAgain) {
  giveSlots(1);
  openForLocation();
  const int readsBefore = orders().slotReads();

  toolkit::async::Task<void> using_ = useFreeSlotNow(world().page().self());
  ASSERT_TRUE(world().settle([&] { return world().shows(kFreeSlotConfirmKey); }));
  giveSlots(0);  // taken on another device while the dialog was open
  world().tap(kFreeSlotConfirmKey);
  ASSERT_TRUE(world().settle([&] { return using_.isReady() && world().page()._slots.available == 0; }));

  SubscriptionPageState& page = world().page();
  EXPECT_TRUE(world().isOpen());
  EXPECT_FALSE(page._freeSlotUsing);
  EXPECT_EQ(page._webMessage, world().tr("subscription_no_free_slots"));
  EXPECT_GT(orders().slotReads(), readsBefore);
  EXPECT_FALSE(freeSlotOfferSlots(page).has_value());
}

TEST_F(FreeSlotTlsTest, DeclinedConfirmationOrdersNothing) {
  giveSlots(1);
  openForLocation();
  toolkit::async::Task<void> using_ = useFreeSlotNow(world().page().self());
  ASSERT_TRUE(world().settle([&] { return world().shows(kFreeSlotConfirmKey); }));
  world().navigator().pop();
  ASSERT_TRUE(world().settle([&] { return using_.isReady(); }));
  EXPECT_EQ(orders().orders().size(), 0u);
  EXPECT_FALSE(world().page()._freeSlotUsing);
}

TEST_F(FreeSlotTlsTest, TheSpendableReferralBalanceIsLoaded) {
  world().open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"});
  ASSERT_TRUE(world().settle([&] { return world().page()._referralBalance > 0; }));
  EXPECT_DOUBLE_EQ(world().page()._referralBalance, 25.0);
}

}  // namespace
}  // namespace korvel::app
