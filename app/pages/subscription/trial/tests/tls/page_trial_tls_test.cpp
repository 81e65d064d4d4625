// The gateway trial on the subscription page over the test backend: the inline card's offer,
// accepting it into the form (quantity, method and mode) and leaving it with the form as it was,
// "later", the promo-or-trial choice, a refused trial, and a trial order sent to the backend.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/services/site/korvel_outbound_links.h"
#include "testing/backend/service_api/billing/recurring_routes.h"
#include "testing/backend/service_api/billing/trial_routes.h"
#include "testing/backend/service_api/order_routes.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;
namespace backend = korvel::testing::backend;

// Fixture for tests that mostly call the trial's functions and read the page state, not the drawn
// widgets. open() brings a page to a known start, and quoteFor() makes a promo quote without
// asking the backend.
class PageTrialTlsTest : public SubscriptionPageTlsTest {
 protected:
  // The personal page on Amsterdam once its inline trial offer (7 days, at most 2) is there.
  SubscriptionPageState& open(SubscriptionPageProps props = {}) {
    // An account that subscribes to nothing yet: only it is offered a trial.
    server->serviceApi().module<backend::RecurringRoutes>().setSubscriptions(json::Json::array());
    props.package = catalogPackage("501");
    props.countryCode = "nl";
    props.cityId = "ams";
    world().open(std::move(props));
    // The offer arrives from a coroutine, loadInlineTrialOffer, so the page is not ready as soon
    // as it is open. EXPECT is used because gtest's ASSERT macros only work in functions returning
    // void; a failed wait is reported here and the test runs on.
    EXPECT_TRUE(world().settle([&] {
      return world().isOpen() && world().page()._recurringLoaded && world().page()._inlineTrialOffer.has_value();
    }));
    SubscriptionPageState& page = world().page();
    // Set after the load, because loadInlineTrialOffer may itself write _trialSelected. Tests thus
    // start on the one-month plan with no trial chosen.
    page._selectedPricingId = "501-m1";
    page._trialSelected = false;
    return page;
  }

  // The quote is tied to promoCartKey(page) as it is at the moment of the call, so the plan,
  // quantity and trial choice must be in place before it. In minor units, 500 less 100 leaves 400,
  // that is 4.00 USD.
  PromoQuote quoteFor(const SubscriptionPageState& page, const std::string& code) {
    return PromoQuote::fromJson(json::Json{{"code", code},
                                           {"original_minor", 500},
                                           {"discount_minor", 100},
                                           {"total_minor", 400},
                                           {"currency", "USD"}},
                                promoCartKey(page));
  }
};

TEST_F(PageTrialTlsTest, AcceptingFitsTheFormToTheTrialAndPayingWithoutItRestoresTheForm) {
  SubscriptionPageState& page = open();
  ASSERT_TRUE(inlineTrialCardVisible(page));
  // Five locations against the offer's two put the form over the limit, and a crypto method is one
  // the trial cannot use. Accepting must therefore change both fields, which gives the later
  // restore something to prove.
  page._webQuantity = 5;
  page._webMethod = "cryptomus";
  EXPECT_TRUE(inlineTrialOverLimit(page));

  acceptInlineTrial(page);
  EXPECT_TRUE(formTrialOn(page));
  EXPECT_EQ(page._webQuantity, 2) << "the offer's largest quantity";
  EXPECT_EQ(page._webMethod, "stripe_card") << "crypto is no trial method";
  EXPECT_TRUE(page._webRecurring);
  EXPECT_FALSE(inlineTrialCardVisible(page)) << "the trial-on card takes its place";

  // Both ways out of a trial restore the form. This one also brings the card back, while
  // leaveInlineTrial keeps it hidden.
  payNowWithoutTrial(page, "purchase_footer");
  EXPECT_FALSE(page._trialSelected);
  EXPECT_FALSE(page._acceptedTrial);
  EXPECT_EQ(page._webQuantity, 5);
  EXPECT_EQ(page._webMethod, "cryptomus");
  EXPECT_TRUE(inlineTrialCardVisible(page)) << "paying without it offers it again";
}

// Leaving puts back the plan held before accepting only if the selection was not changed since.
// Term and quantity are restored in both cases.
TEST_F(PageTrialTlsTest, LeavingKeepsAPlanPickedAfterAcceptingAndRestoresAnUnchangedOne) {
  // A null pickedAfter means the user touches no plan after accepting, so 501-m3 must come back.
  // In the second case 501-y1 is picked during the trial and must survive leaving.
  struct Case {
    const char* pickedAfter;
    const char* planAfterLeaving;
  } cases[] = {{nullptr, "501-m3"}, {"501-y1", "501-y1"}};
  for (const Case& c : cases) {
    // The first case ends with the card hidden for that page, so each case opens its page in its
    // own world.
    useWorld({"en", 1});
    SubscriptionPageState& page = open();
    page._selectedPricingId = "501-m3";
    page._webRecurring = false;
    page._webQuantity = 4;
    EXPECT_FALSE(inlineTrialOverLimit(page)) << "a one-time form counts one location";
    acceptInlineTrial(page);
    EXPECT_TRUE(page._webRecurring);
    // The result is 1 and not the offer's maximum of 2: the one-time form counted as one location
    // although the field held 4. The 4 is still remembered and returns on leaving.
    EXPECT_EQ(page._webQuantity, 1);
    if (c.pickedAfter) page._selectedPricingId = c.pickedAfter;
    leaveInlineTrial(page);
    EXPECT_EQ(page._selectedPricingId, c.planAfterLeaving);
    EXPECT_FALSE(page._webRecurring);
    EXPECT_EQ(page._webQuantity, 4);
    EXPECT_FALSE(inlineTrialCardVisible(page)) << "a trial left by going back does not come back";
  }
}

TEST_F(PageTrialTlsTest, LaterCollapsesTheCardAndTheDeferredTrialNoLongerCountsAsInPlay) {
  SubscriptionPageState& page = open();
  ASSERT_TRUE(trialInPlay(page));
  // Deferring touches two places: the collapsed flag on this page, and a process-wide mark in
  // TrialWelcome. Expanding clears only the first.
  deferInlineTrialCard(page);
  EXPECT_TRUE(page._inlineTrialCollapsed);
  EXPECT_TRUE(inlineTrialCardVisible(page)) << "still on screen, compact";
  EXPECT_TRUE(TrialWelcome::deferred());
  EXPECT_FALSE(trialInPlay(page));
  EXPECT_FALSE(hasTrialInPlayForDefaultTerm(page));
  expandInlineTrialCard(page);
  EXPECT_FALSE(page._inlineTrialCollapsed);
  EXPECT_FALSE(trialInPlay(page)) << "expanding does not undo the deferral";
  // Without this, a later test in the same process would start with its trial already deferred.
  // Deferral ends once the account revision moves on.
  MyAPI::accountRevision().raise();  // the deferral is process-wide: end it with this account
  EXPECT_FALSE(TrialWelcome::deferred());
}

// Walks the choice in order: typed code, applied code, quoted code, then a switch to the promo and
// back. Each step builds on the state left by the one before.
TEST_F(PageTrialTlsTest, TheChoiceSwitchesBetweenTrialAndDiscountAndKeepsTheAcceptedTrial) {
  SubscriptionPageState& page = open();
  acceptInlineTrial(page);
  page._promoCode = "SPRING20";
  EXPECT_FALSE(promoTrialChoiceVisible(page)) << "a code neither applied nor quoted";
  page._appliedPromoCode = "SPRING20";
  EXPECT_TRUE(promoTrialChoiceVisible(page)) << "applied, its quote awaited";

  page._trialSelected = false;  // the quote is made for the cart without the trial's restriction
  // Quoted while _trialSelected is false, so the key matches the cart that the promo would be used
  // on. The trial is turned on again right after.
  page._promoQuote = quoteFor(page, "SPRING20");
  page._trialSelected = true;
  ASSERT_TRUE(promoTrialChoiceVisible(page));
  // A quote exists, yet no promo counts as valid while the trial is selected. This is what keeps
  // the two from being combined in one order.
  EXPECT_EQ(validPromo(page), nullptr);

  choosePromoOrTrial(page, /*trial=*/true);
  EXPECT_TRUE(page._trialSelected) << "the side already chosen changes nothing";

  // Choosing the discount only clears the selection and records the preference. _acceptedTrial
  // stays set, so the choice remains visible and the next call can switch back without a new
  // offer.
  choosePromoOrTrial(page, /*trial=*/false);
  EXPECT_FALSE(page._trialSelected);
  EXPECT_TRUE(page._promoChosenOverTrial);
  EXPECT_TRUE(page._acceptedTrial) << "the trial stays to switch back to";
  EXPECT_NE(validPromo(page), nullptr) << "the order now carries the promo";
  EXPECT_TRUE(promoTrialChoiceVisible(page));

  choosePromoOrTrial(page, /*trial=*/true);
  EXPECT_TRUE(formTrialOn(page));
  EXPECT_FALSE(page._promoChosenOverTrial);
  EXPECT_EQ(validPromo(page), nullptr);

}

TEST_F(PageTrialTlsTest, ARefusedTrialLeavesNoTrialOnThePage) {
  SubscriptionPageState& page = open();
  acceptInlineTrial(page);
  // A refusal clears the loaded offer as well as the accepted one, so accepting again below finds
  // nothing to take.
  withdrawRefusedTrial(page);
  EXPECT_FALSE(formTrialOn(page));
  EXPECT_FALSE(inlineTrialCardVisible(page));
  EXPECT_FALSE(trialInPlay(page));
  EXPECT_FALSE(page._inlineTrialOffer);
  EXPECT_TRUE(page._webRecurring);
  acceptInlineTrial(page);
  EXPECT_FALSE(page._acceptedTrial) << "nothing to accept any more";
}

// Checks the busy flag from both sides: accepting is ignored while it is set, and once a trial is
// on, so are both ways of leaving it. Otherwise the form could change under a running checkout.
TEST_F(PageTrialTlsTest, EveryTrialActionWaitsWhileACheckoutRuns) {
  SubscriptionPageState& page = open();
  page._webBusy = true;
  acceptInlineTrial(page);
  EXPECT_FALSE(page._acceptedTrial);
  page._webBusy = false;
  acceptInlineTrial(page);
  page._webBusy = true;
  leaveInlineTrial(page);
  payNowWithoutTrial(page, "purchase_footer");
  EXPECT_TRUE(formTrialOn(page));
  page._webBusy = false;
}

TEST_F(PageTrialTlsTest, ATrialOrderGoesToTheBackendAsATrialWithoutPromo) {
  SubscriptionPageState& page = open();
  page._promoCode = "SPRING20";
  acceptInlineTrial(page);
  // Looks the plan up in the catalog, as startGatewayTrial takes a whole Pricing. The ASSERT after
  // the loop guards the dereference of the optional.
  std::optional<Pricing> plan;
  for (const Pricing& p : catalogPackage("501").pricing) {
    if (p.pricingId == "501-m1") plan = p;
  }
  ASSERT_TRUE(plan);
  testing::FakeBrowser browser;
  // Installs the fake browser for outbound links and clears the context on scope exit. It is
  // declared after browser, so it is destroyed first and the context never outlives the launcher
  // it points to.
  struct Links {
    explicit Links(plugins::UrlLauncher* launcher) { KorvelOutboundLinks::setContext({.launcher = launcher}); }
    ~Links() { KorvelOutboundLinks::setContext({}); }
  } links(&browser);
  backend::OrderRoutes& orders = server->serviceApi().module<backend::OrderRoutes>();
  // The task is kept in a local while settle() drives the world. Before the checkout starts,
  // startGatewayTrial selects the plan, turns on recurring and the trial, and clamps the quantity
  // to between 1 and the offer's maximum.
  toolkit::async::Task<void> started = startGatewayTrial(page.self(), *plan);
  ASSERT_TRUE(world().settle([&] { return !orders.orders().empty(); }));
  const json::Json sent = orders.orders().back();
  EXPECT_EQ(sent["pricing_id"], "501-m1");
  // The false default makes a missing field fail the comparison.
  EXPECT_EQ(sent.value("trial", json::Json(false)), json::Json(true));
  EXPECT_EQ(sent.value("purchase_intent", json::Json()), "trial");
  EXPECT_EQ(sent.value("subscribe", json::Json(false)), json::Json(true));
  // Passes when promo_code is absent and also when it is present but null; only a string value
  // would mean that a promo was sent.
  EXPECT_FALSE(sent.contains("promo_code") && sent["promo_code"].is_string()) << "a trial order carries no promo";
  // Reaching the backend and opening the payment page are separate steps, so the launch needs its
  // own wait.
  EXPECT_TRUE(world().settle([&] { return !browser.opened.empty(); })) << "the payment page opens";
}

}  // namespace
}  // namespace korvel::app
