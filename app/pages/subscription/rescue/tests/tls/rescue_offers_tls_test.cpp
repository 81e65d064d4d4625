// The rescue check after a payment page was left: the account's services are read four times,
// three seconds apart on virtual time; nothing new offers the binding rescue once, a new
// service offers nothing, and a page closed during a wait offers nothing at all.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "app/pages/subscription/rescue/rescue_cards.h"
#include "app/pages/subscription/rescue/rescue_offers.h"
#include "app/pages/subscription/rescue/tests/tls/rescue_world.h"

namespace korvel::app {
namespace {

using namespace rescue_testing;

// Compares the account's services before and after a payment attempt and offers a rescue card when
// nothing new has appeared. Each polling test takes a fingerprint of the services first, starts
// the check, and lets runRescue carry it through its waits while a callback may change the world
// in between. The last two tests call the offer functions directly to try their conditions one by
// one. Results are read from the page's shown flags and from the action log.
class RescueOffersTest : public RescueTlsTest {
 protected:
  // A recurring card order was sent to the payment page and came back unpaid.
  SubscriptionPageState& afterRecurringCardOrder() {
    SubscriptionPageState& page = openPage();
    page._checkoutCountry = "DE";
    page._webRecurring = true;
    page._lastOrderMethod = "stripe_card";
    page._lastOrderRecurring = true;
    // Arms the return check; a service that appears during the polls must leave this false.
    page._awaitingPaymentReturn = true;
    return page;
  }
};

TEST_F(RescueOffersTest, NothingActivatedOffersTheBindingRescueOnceAndRecordsWhy) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = afterRecurringCardOrder();
  // Must be taken before the check starts, because a service counts as new only by its absence
  // from this set.
  const std::set<std::string> before = fingerprintNow();
  toolkit::async::Task<void> check = rescueIfNothingActivated(page.self(), before, {}, "closed");
  ASSERT_TRUE(runRescue(check.future()));
  EXPECT_TRUE(page._bindingRescueShown);
  EXPECT_FALSE(page._pairDownsellRescueShown) << "no test-drive checkout";
  ASSERT_EQ(actions("binding_rescue_shown").size(), 1u);
  // The reason is the text passed to the check, and the kind is the method of the last order.
  EXPECT_NE(actions("binding_rescue_shown")[0].find("reason=closed kind=stripe_card"), std::string::npos)
      << actions("binding_rescue_shown")[0];

  // The old fingerprint still matches the account, so it is the card already on show that prevents
  // a second record.
  toolkit::async::Task<void> again = rescueIfNothingActivated(page.self(), before, {}, "resume");
  ASSERT_TRUE(runRescue(again.future()));
  EXPECT_EQ(actions("binding_rescue_shown").size(), 1u) << "a card already shown is not offered again";
}

TEST_F(RescueOffersTest, AServiceThatAppearsDuringThePollsEndsTheCheckWithoutAnOffer) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = afterRecurringCardOrder();
  const std::set<std::string> before = fingerprintNow();
  toolkit::async::Task<void> check = rescueIfNothingActivated(page.self(), before, {}, "closed");
  bool paid = false;
  ASSERT_TRUE(runRescue(check.future(), [&] {
    // The callback can run more than once during the waits, so the flag limits it to a single
    // activation.
    if (!paid) backendActivatesAService();
    paid = true;
  }));
  EXPECT_FALSE(page._bindingRescueShown);
  EXPECT_FALSE(page._awaitingPaymentReturn) << "the return check is disarmed";
  EXPECT_TRUE(actions("binding_rescue_shown").empty());
}

TEST_F(RescueOffersTest, ACheckThatIsNoLongerWantedOrARunningCheckoutOffersNothing) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = afterRecurringCardOrder();
  const std::set<std::string> before = fingerprintNow();
  bool current = true;
  // The predicate captures the flag by reference, so a change made in the middle of a wait is seen
  // when the check next asks.
  toolkit::async::Task<void> check = rescueIfNothingActivated(page.self(), before, [&] { return current; }, "resume");
  ASSERT_TRUE(runRescue(check.future(), [&] { current = false; }));
  EXPECT_FALSE(page._bindingRescueShown) << "the account changed meanwhile";

  page._webBusy = true;
  // An empty predicate sets no condition of its own, which leaves the busy flag as the reason for
  // offering nothing.
  toolkit::async::Task<void> busy = rescueIfNothingActivated(page.self(), before, {}, "closed");
  ASSERT_TRUE(runRescue(busy.future()));
  EXPECT_FALSE(page._bindingRescueShown) << "a new checkout started";
  EXPECT_TRUE(actions("binding_rescue_shown").empty());
}

TEST_F(RescueOffersTest, ClosingThePageDuringAWaitStopsTheCheck) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = afterRecurringCardOrder();
  const std::set<std::string> before = fingerprintNow();
  toolkit::async::Task<void> check = rescueIfNothingActivated(page.self(), before, {}, "closed");
  // Closing before a timer exists would test a different path, so the test first waits until the
  // check is really inside a wait.
  ASSERT_TRUE(world().settle([&] { return !world().page()._rescueTimers.empty(); })) << "the first wait started";
  world().navigator().pop();
  ASSERT_TRUE(world().settle([&] { return !world().isOpen(); }));
  // Longer than all four polls at three seconds each, so a timer that had survived the page would
  // have fired by now.
  world().advance(std::chrono::seconds(30));
  ASSERT_TRUE(world().settle([&] { return check.future().isReady(); }));
  // Closing the page ends the task normally, not with an error. The page is gone, so what follows
  // is read from the log and not from its fields.
  EXPECT_FALSE(check.future().hasError());
  EXPECT_TRUE(actions("binding_rescue_shown").empty());
}

TEST_F(RescueOffersTest, APairedTestDriveCheckoutOffersTheDownsellOnceOnThePersonalTariffOnly) {
  if (!active) GTEST_SKIP();
  auto nopay = std::make_shared<NopayCheckoutContext>();
  nopay->plan = NopayOrderPlan{.pair = true, .exitOnly = std::make_shared<const NopayOrderPlan>()};
  SubscriptionPageProps props{.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"};
  props.nopayCheckout = nopay;
  SubscriptionPageState& page = openPage(std::move(props));
  page._lastOrderMethod = "stripe_card";
  page._sharedTier = true;
  offerNopayPairDownsellRescue(page, "failed");
  EXPECT_FALSE(page._pairDownsellRescueShown) << "never on the shared tariff";
  page._sharedTier = false;
  offerNopayPairDownsellRescue(page, "failed");
  // The second call comes with another reason; one record that still says failed shows that the
  // first offer stands and the later one is ignored.
  offerNopayPairDownsellRescue(page, "closed");
  EXPECT_TRUE(page._pairDownsellRescueShown);
  ASSERT_EQ(actions("nopay_pair_downsell_rescue_shown").size(), 1u);
  EXPECT_NE(actions("nopay_pair_downsell_rescue_shown")[0].find("reason=failed"), std::string::npos);
}

TEST_F(RescueOffersTest, TheBindingRescueWaitsForAHeldCheckoutAndForALastOrder) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = afterRecurringCardOrder();
  // The obstacles are taken away one at a time on the same page, and the final call succeeds, so
  // each earlier refusal has a single cause.
  page._checkoutHeld = true;
  offerBindingRescue(page, "failed");
  EXPECT_FALSE(page._bindingRescueShown) << "held";
  page._checkoutHeld = false;
  page._lastOrderMethod.reset();
  offerBindingRescue(page, "failed");
  EXPECT_FALSE(page._bindingRescueShown) << "no order was sent";
  page._lastOrderMethod = "stripe_card";
  offerBindingRescue(page, "failed");
  EXPECT_TRUE(page._bindingRescueShown);
}

}  // namespace
}  // namespace korvel::app
