// The keep-and-buy flow over a running test drive on virtual time: keeping the route buys it
// through the purchase page and hands the tunnel over to the bought service; the flow's
// guards (a second press, an account change, a closed page, a second paid switch); the order
// list when no order can be built; and the test-cart entry.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/features/nopay/checkout/keep/tests/keep_flow_world.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
using namespace std::chrono_literals;

// Each test starts signed in, with a trial that has carried a route over, so a flow can build an
// order at once. Tests that need another state change it before they call makeFlow or keep.
class NopayKeepFlowTest : public testing::KeepFlowWorld {
 protected:
  void SetUp() override {
    account.signIn("1001:a");
    runTrialWithCarryover();
  }
  // Joins the events without a separator for plain text searches. The searches for a result with
  // its reason rely on the two keys standing next to each other, in that order, in the dump.
  std::string keepResults() const {
    std::string all;
    for (const json::Json& p : propsOf("nopay_keep_result")) all += p.dump();
    return all;
  }
};

// Checks the flow at two points: while the purchase page is open and keep is still waiting for it,
// and after the page closed and the new service connected.
TEST_F(NopayKeepFlowTest, KeepingBuysTheTestedRouteAndConnectsTheBoughtServiceAfterTheHandOver) {
  auto flow = makeFlow();
  connectsToSucceed = 3;  // the new service is ready on the third try
  async::Future<void> keeping = flow->keep(page());
  // Runs keep up to the open page, where it waits. The checks up to closePage therefore see the
  // middle of the flow: busy, with the checkout reported but no result yet.
  executor.runUntilIdle();

  ASSERT_EQ(pagesOpened, 1);
  const NopayCheckoutPagesInputs& shown = shownInputs.back();
  EXPECT_EQ(shown.plan.groupId, "nl") << "the plan is the carry-over's exit";
  EXPECT_EQ(shown.plan.cityId, "ams");
  EXPECT_EQ(shown.plan.cityName, "Amsterdam");
  EXPECT_FALSE(shown.plan.pair);
  EXPECT_TRUE(bridgedWhileOpen) << "the page's checkout steps reach the flow";
  EXPECT_TRUE(flow->busy());
  EXPECT_EQ(api->extends.calls, 1) << "a signed-in user's test drive is extended while buying";
  EXPECT_NE(keepResults().find(R"("result":"checkout","reason":"ok")"), std::string::npos) << keepResults();

  // Closing the page lets keep go on to the switch. The tries come at 0, 8 and 16 s, so settle is
  // given 5 minutes to cover the waits.
  closePage();
  ASSERT_TRUE(settle(keeping, 5min).isReady());
  EXPECT_FALSE(keeping.hasError());
  EXPECT_FALSE(NopayCheckoutBridge::sink) << "the bridge is let go with the page";
  EXPECT_EQ(holds, 1) << "the route checks are held after the page returned";
  ASSERT_EQ(propsOf("nopay_checkout_result").size(), 1u);
  EXPECT_EQ(propsOf("nopay_checkout_result")[0].value("result", ""), "paid");

  EXPECT_TRUE(engine->handedOver());
  EXPECT_EQ(drops, 1) << "requests go out over the new tunnel";
  EXPECT_EQ(connects, 3);
  const std::vector<json::Json> switched = propsOf("nopay_service_switched");
  ASSERT_EQ(switched.size(), 1u);
  EXPECT_TRUE(switched[0].value("ok", false));
  // The default of -1 makes an event without the field fail the check instead of passing
  // unnoticed.
  EXPECT_EQ(switched[0].value("ms", std::int64_t{-1}), 16000) << "two waits of 8 s";
  ASSERT_FALSE(api->stopReasons.empty());
  EXPECT_EQ(api->stopReasons.back(), NopayStopReason::paid) << "the engine is told the route was paid";
  EXPECT_TRUE(flow->switchedToPaid());
  EXPECT_TRUE(flow->checkoutOpened());
  EXPECT_FALSE(flow->busy());
}

// The second call must not open a page or report a result of its own. It shares the first run's
// end, and its one effect is that preferTrial turns true.
TEST_F(NopayKeepFlowTest, ASecondPressJoinsTheRunningKeepAndOnlyRaisesTheTrialWish) {
  auto flow = makeFlow();
  async::Future<void> first = flow->keep(page());
  executor.runUntilIdle();
  ASSERT_EQ(pagesOpened, 1);
  // Read before the second press, so that the later true value can only come from that press.
  EXPECT_FALSE(flow->preferTrial());
  async::Future<void> second = flow->keep(page(), /*preferTrial=*/true);
  executor.runUntilIdle();
  EXPECT_EQ(pagesOpened, 1) << "one checkout";
  EXPECT_TRUE(flow->preferTrial());
  EXPECT_FALSE(second.isReady()) << "the second press waits for the first run";
  // Without a gained service the flow has nothing to switch to, which gives the result "returned"
  // instead of "paid" and leaves the tunnel with the engine.
  gainOnReload = false;
  closePage();
  settle(first);
  settle(second);
  EXPECT_TRUE(second.isReady());
  EXPECT_EQ(propsOf("nopay_keep_result").size(), 1u) << keepResults();
  EXPECT_EQ(propsOf("nopay_checkout_result")[0].value("result", ""), "returned") << "no new service: no switch";
  EXPECT_FALSE(engine->handedOver());
  EXPECT_FALSE(flow->busy());
}

TEST_F(NopayKeepFlowTest, SigningOutUnderThePageEndsTheKeepAsAccountChangedAndNeverSwitches) {
  auto flow = makeFlow();
  async::Future<void> keeping = flow->keep(page());
  executor.runUntilIdle();
  ASSERT_EQ(pagesOpened, 1);
  // The account must change while the page is still open. The flow meets the change when the page
  // returns and ends there: no checkout result, no hand-over and no connect.
  account.signOut();
  closePage();
  settle(keeping);
  EXPECT_FALSE(keeping.hasError());
  EXPECT_NE(keepResults().find(R"("result":"refused","reason":"account_changed")"), std::string::npos)
      << keepResults();
  EXPECT_TRUE(propsOf("nopay_checkout_result").empty());
  EXPECT_FALSE(engine->handedOver());
  EXPECT_EQ(connects, 0);
  EXPECT_FALSE(flow->busy());
}

TEST_F(NopayKeepFlowTest, WithoutAnyOrderTheOrdinaryOrderListOpensInstead) {
  // A status without carry-over, no cart remembered from the carry-over seen before, and no
  // catalogue to place the tested exit in.
  TrialStatus plain = status(NopayTrialState::active);
  plain.exit = exitNode();
  api->statuses.always(plain);
  // The trial run in SetUp left a remembered cart, which could still supply a plan. It is
  // forgotten first, and the forced refresh then brings in the status without carry-over.
  await(engine->forgetTestCart());
  await(engine->refresh(true));
  auto flow = makeFlow();
  async::Future<void> keeping = flow->keep(page());
  settle(keeping);
  EXPECT_EQ(pagesOpened, 0);
  EXPECT_EQ(orderLists, 1);
  EXPECT_NE(keepResults().find(R"("result":"order_list")"), std::string::npos) << keepResults();
  // Other errors may be logged too, so the loop looks for one event that has both the code and the
  // detail. Two separate searches could match two different events.
  bool unplaced = false;
  for (const json::Json& p : propsOf("nopay_error"))
    unplaced |= p.value("err_code", "") == "carryover_missing" && p.value("error_detail", "") == "catalog_unavailable";
  EXPECT_TRUE(unplaced);
  EXPECT_EQ(catalogueFetches, 2) << "the catalogue is asked once more before giving up";
  EXPECT_EQ(propsOf("nopay_checkout_result").size(), 1u);
  EXPECT_TRUE(engine->handedOver()) << "a service bought from the order list takes the tunnel over too";
}

// Covers two reasons for a refusal in turn, "busy" and "left_screen". In both cases keep ends
// without an error and without opening another page.
TEST_F(NopayKeepFlowTest, AKeepPressedWhileATestCartRunsOrFromAPageThatIsGoneIsRefused) {
  auto flow = makeFlow();
  // The test cart is left unawaited with its page open, which keeps the flow busy for the keep
  // that follows.
  async::Future<bool> cart = flow->openTestCart(page(), {.source = "renew_banner"});
  executor.runUntilIdle();
  ASSERT_EQ(pagesOpened, 1);
  settle(flow->keep(page(), /*preferTrial=*/true));
  EXPECT_NE(keepResults().find(R"("result":"refused","reason":"busy")"), std::string::npos) << keepResults();
  EXPECT_EQ(keepResults().find("detail"), std::string::npos) << "a refusal without a detail writes none";
  ASSERT_FALSE(propsOf("nopay_tap").empty());
  const json::Json tap = propsOf("nopay_tap").back();
  EXPECT_EQ(tap.value("target", ""), "keep");
  EXPECT_TRUE(tap.contains("left_sec")) << "the keep tap tells the seconds left of the running test: " << tap.dump();
  EXPECT_EQ(pagesOpened, 1);
  gainOnReload = false;
  // The cart has to end before the second half. A flow that is still busy could refuse for that
  // reason, and the page that is gone would not be tested.
  closePage();
  EXPECT_TRUE(await(cart));

  pageGone = true;
  settle(flow->keep(page()));
  EXPECT_NE(keepResults().find(R"("result":"refused","reason":"left_screen")"), std::string::npos) << keepResults();
  EXPECT_EQ(pagesOpened, 1) << "nothing is pushed onto a page that is gone";
  EXPECT_FALSE(flow->busy());
}

TEST_F(NopayKeepFlowTest, ASecondPaidSwitchOfTheSameFlowDoesNothingMore) {
  auto flow = makeFlow();
  own = 1;
  // Calls the switch directly, without a keep or a checkout page before it. The connect count and
  // the event count both stay at 1 after the second call.
  settle(flow->switchToPaid(page(), std::nullopt, false));
  EXPECT_EQ(connects, 1);
  settle(flow->switchToPaid(page(), std::nullopt, false));
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(propsOf("nopay_service_switched").size(), 1u);
}

TEST_F(NopayKeepFlowTest, AConnectThatNeverSucceedsGivesUpBeforeTheDeadlineAndStillTellsPaid) {
  auto flow = makeFlow();
  // Far more tries than the deadline allows: with one every 8 s from 0 to 144 s there are 19, so
  // the connect is never reported as successful.
  connectsToSucceed = 1000;
  async::Future<void> switching = flow->switchToPaid(page(), std::nullopt, false);
  // Virtual time must reach past the whole retry run of 144 s, so the limit is 10 minutes.
  settle(switching, 10min);
  const std::vector<json::Json> switched = propsOf("nopay_service_switched");
  ASSERT_EQ(switched.size(), 1u);
  // The default is true here, so a missing field fails the check, just as the default of false
  // does where success is expected.
  EXPECT_FALSE(switched[0].value("ok", true));
  EXPECT_EQ(switched[0].value("err_code", ""), "connect_failed");
  EXPECT_EQ(connects, 19);
  // The stop reason tells that the route was paid, not that the connection works, so it is sent
  // after a failed connect as well.
  EXPECT_EQ(api->stopReasons.back(), NopayStopReason::paid);
  EXPECT_FALSE(flow->busy());
}

// The answer of openTestCart tells whether the entry was handled. True means the caller has
// nothing more to do, even after a refusal; false leaves the caller to open its own page.
TEST_F(NopayKeepFlowTest, ATestCartEntryWhileBusyIsRefusedAndAFreeEntryIsLeftToTheCaller) {
  auto flow = makeFlow();
  async::Future<void> keeping = flow->keep(page());
  executor.runUntilIdle();
  ASSERT_TRUE(flow->busy());
  async::Future<bool> busy = flow->openTestCart(page(), {.source = "renew_banner"});
  EXPECT_TRUE(await(busy)) << "refused while busy counts as handled";
  bool busyError = false;
  for (const json::Json& p : propsOf("nopay_error"))
    busyError |= p.value("err_code", "") == "test_cart_busy" && p.value("error_detail", "") == "renew_banner";
  EXPECT_TRUE(busyError);
  gainOnReload = false;
  closePage();
  settle(keeping);

  // The keep has ended by now, so the false answer comes from the entry's source and not from a
  // busy flow, which would have answered true.
  async::Future<bool> free = flow->openTestCart(page(), {.source = "free_home_card"});
  EXPECT_FALSE(await(free)) << "a free-tier entry never opens a test cart";
  EXPECT_EQ(pagesOpened, 1);
  EXPECT_FALSE(flow->busy());
}

TEST_F(NopayKeepFlowTest, AShareTabTestCartOfTheRunningRouteOpensTheCheckoutForTheSharedTab) {
  auto flow = makeFlow();
  // Asks for shared and trial together to show which one wins: the page gets shared as true and
  // preferTrial as false.
  async::Future<bool> opened = flow->openTestCart(page(), {.source = "shared_tab", .shared = true, .trial = true});
  executor.runUntilIdle();
  ASSERT_EQ(pagesOpened, 1);
  EXPECT_TRUE(shownInputs.back().shared);
  EXPECT_FALSE(shownInputs.back().preferTrial) << "the shared tab never leads with the trial";
  // The entry describes the running checkout, so fromKeep is false only while the cart is open. It
  // must be restored afterwards, or a later keep would run as a test cart.
  EXPECT_FALSE(flow->entry().fromKeep);
  gainOnReload = false;
  closePage();
  EXPECT_TRUE(await(opened));
  EXPECT_TRUE(flow->entry().fromKeep) << "the keep entry is back";
  EXPECT_TRUE(propsOf("nopay_keep_result").empty()) << "a test cart reports no keep result";
}

// Follows one home-direct value through a failed send, the purchase and the resend, and then
// checks that the remembered value is used up.
TEST_F(NopayKeepFlowTest, AFailedSplitIntentIsRememberedAndSentOnceMoreAfterThePaidServiceConnected) {
  api->statuses.always(carryoverStatus({{"country", "RU"}, {"on", true}}));
  // The forced refresh makes the engine read the status with the direct setting before the flow
  // builds its order from it.
  await(engine->refresh(true));
  // Makes the send at page opening fail. The flow must go on with the checkout all the same and
  // keep the value for later.
  splitSucceeds = false;
  auto flow = makeFlow();
  async::Future<void> keeping = flow->keep(page());
  executor.runUntilIdle();
  ASSERT_EQ(pagesOpened, 1);
  ASSERT_EQ(splits.size(), 1u) << "the page's home-direct value is sent when the page opens";
  EXPECT_TRUE(splits[0].first);
  EXPECT_EQ(splits[0].second.entryPackageId, std::optional<std::string>(shownInputs.back().plan.package.id));
  EXPECT_FALSE(splits[0].second.exitPackageId) << "a single plan names no exit package";
  EXPECT_TRUE(splits[0].second.nopayCarryover) << "the proven carry-over's session goes with it";

  // Sending works from here on, before the page closes, so the one resend after the connect
  // succeeds and clears what was remembered.
  splitSucceeds = true;
  closePage();
  settle(keeping);
  ASSERT_EQ(splits.size(), 2u) << "sent once more after the paid service connected";
  bool resent = false;
  for (const json::Json& p : propsOf("nopay_error"))
    resent |= p.value("err_code", "") == "split_intent_unsent" && p.value("error_detail", "") == "retry_after_paid";
  EXPECT_TRUE(resent);

  // Nothing is left to resend: a later paid switch of another flow sends nothing.
  auto other = makeFlow();
  // A new flow is needed, because a second switch of the first one does nothing and would leave
  // the count at 2 in any case.
  settle(other->switchToPaid(page(), std::nullopt, false));
  EXPECT_EQ(splits.size(), 2u);
}

}  // namespace
}  // namespace korvel::app
