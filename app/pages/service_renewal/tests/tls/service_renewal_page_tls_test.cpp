// The renewal page over the local backend: its load, the renewal paid on the loopback payment
// page (the service's paid-until date moves and the watch stops), the payment watch's bound
// and its end when the page closes, promo codes, the referral balance, the automatic renewal
// and each refusal of the renewal order.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/recurring_subscription/recurring_subscription_page.h"
#include "app/pages/service_renewal/checkout/renewal_act.h"
#include "app/pages/service_renewal/checkout/renewal_promo.h"
#include "app/pages/service_renewal/checkout/renewal_subscribe.h"
#include "app/pages/service_renewal/load/renewal_load.h"
#include "app/pages/service_renewal/tests/tls/service_renewal_world.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "lib/time/clock.h"

namespace korvel::app::renewal_testing {
namespace {

using korvel::testing::backend::BackendAnswer;
using Family = korvel::testing::backend::RenewalRoutes::Family;
using korvel::testing::backend::OrderBook;

// One month after kPaidUntil, the last day of February.
const std::string kPaidUntilAfterMonth = "2027-02-28T00:00:00.000Z";
// One year after kPaidUntil. January has its 31st in both years, so no day is cut here.
const std::string kPaidUntilAfterYear = "2028-01-31T00:00:00.000Z";

// Helpers shared by the page tests, built on the world, the backend routes and the browser of the
// base fixture. Waits go through `world().settle` with its result checked, so a step that does not
// come fails the test. Many tests read `world().page()` anew after a flow, because it names the
// page open at that moment.
class ServiceRenewalPageTlsTest : public ServiceRenewalTlsTest {
 protected:
  // Opens the page and waits for its first load.
  ServiceRenewalState& openLoaded(ServiceRenewalPageProps props) {
    world().open(std::move(props));
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so cannot stand in
    // a function that returns a reference.
    EXPECT_TRUE(world().settle([&] { return !world().page()._loading; }));
    return world().page();
  }
  ServiceRenewalState& openFullPage() { return openLoaded({.serviceId = kServiceId, .fullPage = true}); }

  // Runs a flow of the page to its end.
  void run(toolkit::async::Task<void> flow) {
    toolkit::async::Future<void> done = flow.future();
    // A failed ASSERT leaves this helper alone and not the calling test, so the test's later
    // expectations still run after a flow that hung.
    ASSERT_TRUE(world().settle([&] { return done.isReady(); }));
  }

  // The bodies of the renewal orders the backend received.
  json::Json renewBodies() {
    // Starts as an array, so that size() is 0 when no order came and the result can be compared
    // with an expected array.
    json::Json bodies = json::Json::array();
    for (const json::Json& request : renewalRoutes().received(Family::renew)) bodies.push_back(request["body"]);
    return bodies;
  }

  // The user pays the page the browser was handed, on the backend's payment page.
  void payInTheBrowser() {
    // Without this check a checkout that opened nothing would show up later as a payment that
    // cannot succeed, further from its cause.
    ASSERT_FALSE(browser.opened.empty());
    toolkit::async::Future<bool> paying = browser.payOpened();
    ASSERT_TRUE(world().settle([&] { return paying.isReady(); }));
    ASSERT_TRUE(paying.value());
  }
};

// What the backend's paid renewal does to a paid-until date: whole months on from the date,
// from now once it has passed, the month's last day for a day the month lacks.
TEST(RenewalPaidUntilTest, APaidTermMovesTheDateByItsMonths) {
  const time::WallTime now = time::fromUnixMillis(1'798'761'600'000);  // 2027-01-01T00:00:00Z
  struct Case {
    const char* paidUntil;
    int months;
    const char* after;
  };
  // 30 November and three months would give 30 February, which 2028 cuts to the 29th as a leap
  // year. 1 June 2026 lies before `now`, so its month counts from 1 January 2027 and ends on 1
  // February; an empty or unreadable date is treated the same way.
  for (const Case& c : {Case{"2027-01-31T00:00:00Z", 1, "2027-02-28T00:00:00.000Z"},
                        Case{"2028-01-31T10:30:00Z", 1, "2028-02-29T10:30:00.000Z"},
                        Case{"2027-03-15T00:00:00Z", 12, "2028-03-15T00:00:00.000Z"},
                        Case{"2027-11-30T00:00:00Z", 3, "2028-02-29T00:00:00.000Z"},
                        Case{"2026-06-01T00:00:00Z", 1, "2027-02-01T00:00:00.000Z"},
                        Case{"", 1, "2027-02-01T00:00:00.000Z"},
                        Case{"not a date", 1, "2027-02-01T00:00:00.000Z"}}) {
    // Names the failing row by its start date, since the rows share one expectation.
    SCOPED_TRACE(c.paidUntil);
    EXPECT_EQ(OrderBook::paidUntilAfter(c.paidUntil, c.months, now), c.after);
  }
}

TEST_F(ServiceRenewalPageTlsTest, TheFirstLoadReadsTheOfferAndChoosesTheFirstOfferedMethod) {
  ServiceRenewalState& page = openFullPage();
  ASSERT_TRUE(page._info.has_value());
  EXPECT_FALSE(page._error.has_value());
  EXPECT_EQ(page._info->label, "Home VPN");
  EXPECT_EQ(page._info->paidUntil, kPaidUntil);
  EXPECT_EQ(page._effectiveAction(), "pay");
  EXPECT_TRUE(page._gatewayAllowed);
  // The full page starts with an empty `_method`, so a match with the first offered method shows
  // that the load filled it in.
  EXPECT_EQ(page._method, page._methods().front().id);
  EXPECT_EQ(page._pricingId(), "renew-1m");
  EXPECT_FALSE(page._otherTerm());
  EXPECT_EQ(page._referralBalance, 25.0) << "the backend's spendable referral balance";
  // A non-null offer also confirms the two conditions checked above: the action is "pay" and web
  // checkout is allowed.
  ASSERT_NE(page._offer(), nullptr);
  EXPECT_TRUE(page._showOffer());
  ASSERT_NE(page._subOption(), nullptr);
  EXPECT_EQ(page._subOption()->pricingId, "sub-1m") << "the subscription term of the same length";
  EXPECT_EQ(page._promoCartKey(),
            std::to_string(MyAPI::accountRevision().value()) + "|" + kServiceId + "|renew-1m|" + page._method);
  // Nothing has been ordered yet, so a plain load must not start the payment watch.
  EXPECT_EQ(page._watchTimer, nullptr);
}

TEST_F(ServiceRenewalPageTlsTest, APreferredTermOfTwelveMonthsPreselectsTheYear) {
  ServiceRenewalState& page = openLoaded({.serviceId = kServiceId, .preferredTermMonths = 12, .fullPage = true});
  EXPECT_EQ(page._selectedPricingId, std::optional<std::string>("renew-12m"));
  EXPECT_EQ(page._pricingId(), "renew-12m");
  // The info still names "renew-1m" as the current term, so the preselected year counts as another
  // term.
  EXPECT_TRUE(page._otherTerm());
}

TEST_F(ServiceRenewalPageTlsTest, APreferredTermWithoutAnOptionKeepsTheCurrentTerm) {
  // The offer has no six-month option. The choice stays unset, so `_option` falls back to the
  // info's own pricing id, "renew-1m".
  ServiceRenewalState& page = openLoaded({.serviceId = kServiceId, .preferredTermMonths = 6, .fullPage = true});
  EXPECT_EQ(page._selectedPricingId, std::nullopt);
  EXPECT_EQ(page._pricingId(), "renew-1m");
}

TEST_F(ServiceRenewalPageTlsTest, TheSheetPaysByCardWithoutChoosingAMethod) {
  ServiceRenewalState& page = openLoaded({.serviceId = kServiceId});
  // The sheet's method is set at creation, and the load must leave it alone.
  EXPECT_EQ(page._method, "stripe_card");
}

TEST_F(ServiceRenewalPageTlsTest, AFailedLoadShowsTheLoadErrorAndARetryLoadsAgain) {
  // Queued before the page opens, because opening starts the load. The first read uses the answer
  // up, so the retry below gets the backend's regular one.
  renewalRoutes().queueAnswer(Family::renewalInfo, BackendAnswer{500, json::Json{{"status", "error"}}});
  ServiceRenewalState& page = openFullPage();
  EXPECT_FALSE(page._info.has_value());
  EXPECT_EQ(page._error, std::optional<std::string>(world().tr("renewal_load_error")));

  run(_load(world().pageHandle(), {.replaceActions = true}));
  EXPECT_TRUE(world().page()._info.has_value());
  EXPECT_FALSE(world().page()._error.has_value());
}

// The main road: the renewal is paid on the backend's payment page in the browser, the page
// sees the later paid-until date and no watch is left running.
TEST_F(ServiceRenewalPageTlsTest, ARenewalPaidOnThePaymentPageMovesThePaidUntilDate) {
  openFullPage();
  // Copied before the tap, so the order is compared with the method the user saw and not with a
  // later value.
  const std::string method = world().page()._method;
  // Goes through the control itself where other tests call `_act`, so the wiring from the view to
  // the flow is covered too.
  world().tap("renewal-pay");
  ASSERT_TRUE(world().settle([&] { return world().page()._renewed; }));

  // The backend's date is checked apart from the page's, since the two could differ if the page
  // had applied a stale load.
  EXPECT_EQ(backendPaidUntil(), kPaidUntilAfterMonth);
  ServiceRenewalState& page = world().page();
  EXPECT_EQ(page._info->paidUntil, kPaidUntilAfterMonth);
  EXPECT_FALSE(page._awaitingPayment);
  EXPECT_FALSE(page._busy);
  // The date noted when checkout began outlives the renewal. A later paid-until date than this one
  // is what tells the page that the renewal happened.
  EXPECT_EQ(page._paidUntilBefore, std::optional<std::string>(kPaidUntil));
  EXPECT_EQ(page._watchTimer, nullptr);
  ASSERT_EQ(browser.opened.size(), 1u);
  // rfind with position 0 looks at the start of the text only, so this checks that the address
  // begins with the scheme.
  EXPECT_EQ(browser.opened[0].rfind("https://", 0), 0u);
  EXPECT_NE(browser.opened[0].find("/pay/"), std::string::npos);
  EXPECT_EQ(renewBodies(), json::Json::array({json::Json{{"service_id", kServiceId}, {"payment_method", method}}}))
      << "a plain renewal of the current term sends only the service and the method";

  // Renewed stays: the control starts no second checkout.
  run(_act(world().pageHandle()));
  // Still one order: `_act` on a page that is already renewed must send nothing.
  EXPECT_EQ(renewBodies().size(), 1u);
}

TEST_F(ServiceRenewalPageTlsTest, AnotherTermSendsItsPricingAndPriceAndMovesTheDateByAYear) {
  openFullPage();
  // Sets `_selectedPricingId` away from the info's term, so the order has to name the term and the
  // price the user saw.
  chooseRenewalTerm(world().page(), "renew-12m");
  run(_act(world().pageHandle()));
  ASSERT_TRUE(world().settle([&] { return world().page()._renewed; }));
  // Twelve months from 31 January 2027 is 31 January 2028.
  EXPECT_EQ(backendPaidUntil(), kPaidUntilAfterYear);
  const json::Json body = renewBodies().at(0);
  EXPECT_EQ(body["pricing_id"], "renew-12m");
  EXPECT_EQ(body["expected_total"], 49.99);
}

// The browser hands the payment to the gateway, which settles later: the watch reloads every
// 5 s and stops once the renewal is seen on an active service.
TEST_F(ServiceRenewalPageTlsTest, TheWatchSeesALaterPaymentAndStops) {
  // Set before the checkout starts, since the browser otherwise settles the payment without a
  // further step from the test.
  browser.payLater = true;
  openFullPage();
  run(_act(world().pageHandle()));
  ServiceRenewalState& page = world().page();
  EXPECT_TRUE(page._awaitingPayment);
  ASSERT_NE(page._watchTimer, nullptr);
  // Counted after the checkout flow ended, so its own reads do not mix with those of the watch.
  const std::size_t reads = renewalInfoReads();

  world().advance(std::chrono::seconds(5));
  // The first tick reads a service that is still unpaid, so it makes one reload and the watch goes
  // on.
  ASSERT_TRUE(world().settle([&] { return renewalInfoReads() == reads + 1; }));
  EXPECT_FALSE(world().page()._renewed);

  payInTheBrowser();
  // The payment alone does not change the page; the next tick's reload has to bring the later
  // date.
  world().advance(std::chrono::seconds(5));
  ASSERT_TRUE(world().settle([&] { return world().page()._renewed; }));
  EXPECT_EQ(world().page()._info->paidUntil, kPaidUntilAfterMonth);
  EXPECT_EQ(world().page()._watchTimer, nullptr) << "the renewed, active service ends the watch";
  const std::size_t after = renewalInfoReads();
  // Thirty seconds would hold six ticks of a running watch, so an unchanged count shows that it
  // has ended.
  world().advance(std::chrono::seconds(30));
  world().settle([] { return true; });
  EXPECT_EQ(renewalInfoReads(), after);
}

TEST_F(ServiceRenewalPageTlsTest, AnUnpaidRenewalIsReloadedTwentyFourTimesAndTheWatchStops) {
  browser.payLater = true;
  openFullPage();
  run(_act(world().pageHandle()));
  ASSERT_NE(world().page()._watchTimer, nullptr);
  const std::size_t reads = renewalInfoReads();
  // Goes one tick past the limit. Waiting inside the loop lets a reload be counted before the next
  // period begins.
  for (int tick = 1; tick <= kRenewalWatchMaxReloads + 1; ++tick) {
    world().advance(kRenewalWatchPeriod);
    // Grows by one up to tick 24 and then stands still: tick 25 expects reads + 24 again.
    const std::size_t wanted = reads + std::min(tick, kRenewalWatchMaxReloads);
    ASSERT_TRUE(world().settle([&] { return renewalInfoReads() == wanted; })) << "tick " << tick;
  }
  ServiceRenewalState& page = world().page();
  EXPECT_EQ(page._watchTimer, nullptr);
  // The counter ends at 25, because the tick that finds the limit exceeded is counted too but
  // stops the timer instead of reloading.
  EXPECT_EQ(page._watchTicks, kRenewalWatchMaxReloads + 1);
  EXPECT_TRUE(page._awaitingPayment) << "the payment is still awaited after the watch ran out";
  // Two minutes is 24 more periods, enough for a whole further watch if the timer were still
  // alive.
  world().advance(std::chrono::minutes(2));
  world().settle([] { return true; });
  EXPECT_EQ(renewalInfoReads(), reads + kRenewalWatchMaxReloads);

  // Back in the foreground while the payment is still awaited: a new watch and a reload.
  world().tester().binding().handleAppLifecycleStateChanged(toolkit::ui::AppLifecycleState::inactive);
  world().tester().binding().handleAppLifecycleStateChanged(toolkit::ui::AppLifecycleState::resumed);
  // The return to the foreground reloads at once, without waiting for a tick: 24 reads from the
  // first watch and one from the return.
  ASSERT_TRUE(world().settle([&] { return renewalInfoReads() == reads + kRenewalWatchMaxReloads + 1; }));
  EXPECT_NE(world().page()._watchTimer, nullptr);
  world().advance(kRenewalWatchPeriod);
  // The new watch ticks after its own first period, which brings the count to 24 + 2. The
  // exhausted counter of the former watch must not hold it back.
  ASSERT_TRUE(world().settle([&] { return renewalInfoReads() == reads + kRenewalWatchMaxReloads + 2; }));

  // The user says the payment was not completed: one load, and the page is ready again.
  run(paymentNotCompleted(world().pageHandle()));
  // The load finds the old paid-until date, so the page goes back to being ready to pay and not to
  // renewed.
  EXPECT_FALSE(world().page()._awaitingPayment);
  EXPECT_FALSE(world().page()._renewed);
}

TEST_F(ServiceRenewalPageTlsTest, ClosingThePageMidWatchLeavesNoTimer) {
  browser.payLater = true;
  openFullPage();
  run(_act(world().pageHandle()));
  // Two periods of the 24, so the page closes while the watch still has most of its reloads left.
  world().advance(std::chrono::seconds(10));
  // Held weakly, as is the state below, so that the test does not itself keep alive what the
  // closing page should let go.
  std::weak_ptr<toolkit::async::Timer> timer = world().page()._watchTimer;
  ASSERT_FALSE(timer.expired());
  ASSERT_TRUE(timer.lock()->isActive());
  std::weak_ptr<toolkit::ui::StateBase> state = world().page().weak_from_this();

  world().closeTop();
  ASSERT_TRUE(world().settle([&] { return !world().isOpen(); }));
  // The result is not asserted: a state that lives a little longer is allowed, provided its timer
  // is inactive and it reads nothing more.
  world().settle([&] { return state.expired(); });
  EXPECT_TRUE(timer.expired() || !timer.lock()->isActive());
  const std::size_t reads = renewalInfoReads();
  world().advance(std::chrono::seconds(30));
  world().settle([] { return true; });
  EXPECT_EQ(renewalInfoReads(), reads);
}

TEST_F(ServiceRenewalPageTlsTest, AReloadThatReplacesActionsStopsTheWatchButKeepsTheAwaitedPayment) {
  browser.payLater = true;
  openFullPage();
  run(_act(world().pageHandle()));
  ASSERT_NE(world().page()._watchTimer, nullptr);
  // This load starts no watch of its own although the payment is still awaited. `replaceActions`
  // drops the running steps, not the knowledge that an order is unpaid.
  run(_load(world().pageHandle(), {.replaceActions = true}));
  EXPECT_EQ(world().page()._watchTimer, nullptr);
  EXPECT_TRUE(world().page()._awaitingPayment);
}

TEST_F(ServiceRenewalPageTlsTest, TheBalanceThatCoversTheTermPaysWithoutTheBrowser) {
  ServiceRenewalState& page = openLoaded({.serviceId = kServiceId, .useReferralBalance = true, .fullPage = true});
  EXPECT_DOUBLE_EQ(page._bonusTotal(), 4.99);
  // The balance of 25.00 exceeds the price of 4.99, so the amount applied is limited to the price
  // and nothing is left to pay.
  EXPECT_DOUBLE_EQ(page._bonusApplied(), 4.99);
  run(_act(world().pageHandle()));
  ASSERT_TRUE(world().settle([&] { return world().page()._renewed; }));
  EXPECT_TRUE(browser.opened.empty());
  EXPECT_EQ(backendPaidUntil(), kPaidUntilAfterMonth);
  EXPECT_EQ(world().page()._watchTimer, nullptr) << "the paid order's watch ends with the renewal seen";
  EXPECT_EQ(world().page()._inviteTrigger, std::nullopt) << "the trigger is taken once the renewal is seen";
  const json::Json body = renewBodies().at(0);
  EXPECT_EQ(body["use_referral_balance"], true);
  EXPECT_EQ(body["expected_referral_amount"], 4.99);
  // The checkout total is the term's price before the balance is taken off, so it equals the
  // referral amount here and is not 0.
  EXPECT_EQ(body["expected_checkout_total"], 4.99);
  // An order that uses the balance names its term even for the current one, unlike the plain
  // renewal, which sends the service and the method alone.
  EXPECT_EQ(body["pricing_id"], "renew-1m");
}

TEST_F(ServiceRenewalPageTlsTest, TheBalanceIsUsedOnlyForUsDollarsWithTheSwitchOn) {
  ServiceRenewalState& page = openLoaded({.serviceId = kServiceId, .useReferralBalance = true, .fullPage = true});
  setRenewalUseBalance(page, false);
  EXPECT_DOUBLE_EQ(page._bonusApplied(), 0);
  // Turned on again before the reload, so that the zero at the end is owed to the currency and not
  // to the switch.
  setRenewalUseBalance(page, true);
  renewalRoutes().setRenewalInfo(kServiceId, json::Json{{"currency", "EUR"}});
  // The page keeps the offer it loaded, so the changed currency counts only after another load.
  run(_load(world().pageHandle()));
  EXPECT_DOUBLE_EQ(world().page()._bonusApplied(), 0);
}

TEST_F(ServiceRenewalPageTlsTest, ATypedPromoCodeMustBeAppliedFirst) {
  ServiceRenewalState& page = openFullPage();
  // Sets the text without a quote, so `_validPromo` is null although a code stands in the field.
  editRenewalPromoCode(page, "SPRING20");
  run(_act(world().pageHandle()));
  EXPECT_EQ(world().page()._error, std::optional<std::string>(world().tr("promo_apply_first")));
  // The refusal happens before an order is sent, and the control must be free again for the next
  // try.
  EXPECT_FALSE(world().page()._busy);
  EXPECT_TRUE(renewBodies().empty());
}

TEST_F(ServiceRenewalPageTlsTest, AnAppliedPromoCodeGoesWithTheOrderAndAStaleQuoteIsNotValid) {
  ServiceRenewalState& page = openFullPage();
  editRenewalPromoCode(page, "SPRING20");
  // The quote is tied to the term and method chosen at this moment, so both have to be settled
  // before it is requested.
  toolkit::async::Future<DataOrFailure<PromoQuote>> quoting = renewalPromoQuote(world().pageHandle(), "SPRING20");
  ASSERT_TRUE(world().settle([&] { return quoting.isReady(); }));
  ASSERT_TRUE(quoting.value().isSuccess()) << quoting.value().message().value_or("");
  // Hands over a shared quote, as the promo field would; the state keeps this same object.
  takeRenewalPromoQuote(page, std::make_shared<const PromoQuote>(*quoting.value().data()));
  _onPromoApplied(page, {.code = "SPRING20", .kind = "manual", .source = "apply", .ok = true});
  ASSERT_NE(page._validPromo(), nullptr);
  EXPECT_DOUBLE_EQ(page._bonusTotal(), static_cast<double>(page._validPromo()->total()) / 100.0);

  // Another method is another cart: the quote no longer counts.
  const std::string method = page._method;
  // Picks whichever method is not the current one, because choosing the current method returns
  // early and would leave the cart key as it was.
  chooseRenewalMethod(page, method == "paypal" ? "stripe_card" : "paypal");
  EXPECT_EQ(page._validPromo(), nullptr);
  chooseRenewalMethod(page, method);
  // No second request was made: the quote stayed in the state and its key matches again.
  ASSERT_NE(page._validPromo(), nullptr);

  run(_act(world().pageHandle()));
  const json::Json body = renewBodies().at(0);
  EXPECT_EQ(body["promo_code"], "SPRING20");
  EXPECT_EQ(body["promo_quote_id"], page._promoQuote->quoteId());
  EXPECT_FALSE(body.contains("expected_total")) << "a promo order sends its quote, not an expected total";
}

TEST_F(ServiceRenewalPageTlsTest, ALinkedPromoCodeIsAdoptedAndQuotedWhenTheRenewalStarts) {
  // Saved before the page opens, because the page's first load is what picks up the stored link.
  toolkit::async::Future<void> saving = PromoLinks::save("SPRING20").future();
  ASSERT_TRUE(world().settle([&] { return saving.isReady(); }));
  ServiceRenewalState& page = openFullPage();
  EXPECT_EQ(page._linkedPromo, "SPRING20");
  EXPECT_EQ(page._promoCode, "SPRING20");
  EXPECT_TRUE(page._promoFromLink());

  // The test asks for no quote here, so `_act` has to obtain one for the linked code before it
  // sends the order.
  run(_act(world().pageHandle()));
  ASSERT_TRUE(world().settle([&] { return world().page()._renewed; }));
  EXPECT_EQ(renewBodies().at(0)["promo_code"], "SPRING20");
  toolkit::async::Future<std::optional<std::string>> pending = PromoLinks::pending().future();
  ASSERT_TRUE(world().settle([&] { return pending.isReady(); }));
  EXPECT_EQ(pending.value(), std::nullopt) << "a renewal with the linked code forgets the link";
}

TEST_F(ServiceRenewalPageTlsTest, EmptyingThePromoFieldKeepsTheLinkedCodeFromComingBack) {
  toolkit::async::Future<void> saving = PromoLinks::save("SPRING20").future();
  ASSERT_TRUE(world().settle([&] { return saving.isReady(); }));
  ServiceRenewalState& page = openFullPage();
  // Does two things: marks the code as dropped on this page and forgets the stored link.
  editRenewalPromoCode(page, "");
  EXPECT_TRUE(page._promoDropped);
  EXPECT_FALSE(page._promoFromLink());
  // A term change is one of the places that put a linked code back into an empty field, so it
  // would return here without the dropped mark.
  chooseRenewalTerm(page, "renew-12m");
  EXPECT_EQ(page._promoCode, "") << "the user emptied the field";
  // A reload is the second way back for the code, and it must respect the dropped mark as well.
  run(_load(world().pageHandle()));
  EXPECT_EQ(world().page()._promoCode, "");
}

TEST_F(ServiceRenewalPageTlsTest, ChangedRenewalOptionsClearTheChoiceAndReload) {
  ServiceRenewalState& page = openFullPage();
  // A choice has to exist first, or its removal after the refusal could not be seen.
  chooseRenewalTerm(page, "renew-12m");
  renewalRoutes().queueAnswer(
      Family::renew, BackendAnswer{409, json::Json{{"status", "error"}, {"error_code", "renewal_changed"}, {"message", "x"}}});
  const std::size_t reads = renewalInfoReads();
  run(_act(world().pageHandle()));
  EXPECT_EQ(world().page()._notice, std::optional<std::string>(world().tr("renewal_options_refreshed")));
  EXPECT_FALSE(world().page()._error.has_value());
  // With the choice gone the page falls back to the term in the fresh info, so the user does not
  // pay for an option that may have changed.
  EXPECT_EQ(world().page()._selectedPricingId, std::nullopt);
  EXPECT_FALSE(world().page()._busy);
  // Asks for at least one reload and leaves the exact number open.
  EXPECT_GT(renewalInfoReads(), reads);
  EXPECT_EQ(backendPaidUntil(), kPaidUntil);
}

TEST_F(ServiceRenewalPageTlsTest, AnUnavailableGatewaySwitchesToTheAlternativeItNames) {
  ServiceRenewalState& page = openFullPage();
  // Fixes the starting method, so that the change to PayPal is visible whichever method the load
  // had chosen.
  chooseRenewalMethod(page, "stripe_card");
  renewalRoutes().queueAnswer(
      Family::renew, BackendAnswer{503, json::Json{{"status", "error"},
                                                   {"error_code", "gateway_unavailable"},
                                                   {"message", "The card gateway is down"},
                                                   {"data", {{"alternatives", json::Json::array({"paypal"})}}}}});
  run(_act(world().pageHandle()));
  // The switch changes the method but sends nothing by itself; the user has to start the renewal
  // again.
  EXPECT_EQ(world().page()._method, "paypal");
  EXPECT_EQ(world().page()._error, std::optional<std::string>(MyAPI::tr("checkout_gateway_unavailable_body")));
  EXPECT_FALSE(world().page()._busy);

  run(_act(world().pageHandle()));
  ASSERT_TRUE(world().settle([&] { return world().page()._renewed; }));
  // Index 1, because the refused order was received too and stands at index 0.
  EXPECT_EQ(renewBodies().at(1)["payment_method"], "paypal");
}

TEST_F(ServiceRenewalPageTlsTest, AnUnknownOutcomeReloadsSoThatARenewalThatWentThroughIsSeen) {
  openFullPage();
  renewalRoutes().queueAnswer(Family::renew, BackendAnswer{500, json::Json{{"status", "error"}, {"message", "boom"}}});
  const std::size_t reads = renewalInfoReads();
  run(_act(world().pageHandle()));
  EXPECT_EQ(world().page()._error, std::optional<std::string>(MyAPI::tr("renewal_payment_unknown")));
  // A 500 does not tell whether the order went through, so one reload asks the service itself. The
  // error text must still stand after it.
  EXPECT_EQ(renewalInfoReads(), reads + 1);
  EXPECT_FALSE(world().page()._busy);
}

TEST_F(ServiceRenewalPageTlsTest, AnyOtherRefusalShowsItsMessage) {
  openFullPage();
  // The answer carries no message and an error code the page does not know, so the general payment
  // error is shown.
  renewalRoutes().queueAnswer(Family::renew, BackendAnswer{400, json::Json{{"status", "error"}, {"error_code", "nope"}}});
  run(_act(world().pageHandle()));
  EXPECT_EQ(world().page()._error, std::optional<std::string>(MyAPI::tr("renewal_payment_error")));
  EXPECT_FALSE(world().page()._awaitingPayment);
  EXPECT_TRUE(browser.opened.empty());
}

TEST_F(ServiceRenewalPageTlsTest, APaymentPageThatDidNotOpenEndsTheAwaitedPayment) {
  browser.loader.outcome = "failed";
  openFullPage();
  run(_act(world().pageHandle()));
  // The address was handed over once even though its loading failed, so the order exists but its
  // payment page was not seen.
  EXPECT_EQ(browser.opened.size(), 1u);
  ServiceRenewalState& page = world().page();
  // The awaited state set for the checkout has to be undone, or the page would go on waiting for a
  // payment nobody can make.
  EXPECT_FALSE(page._awaitingPayment);
  EXPECT_FALSE(page._renewed);
  EXPECT_EQ(page._error, std::optional<std::string>(world().tr("renewal_payment_error")));
  EXPECT_EQ(page._watchTimer, nullptr);
  EXPECT_EQ(backendPaidUntil(), kPaidUntil);
}

// The automatic renewal: the subscription order is paid on the payment page; the backend then
// renews the service by the subscription, and the page sees the subscription active.
TEST_F(ServiceRenewalPageTlsTest, AnAutomaticRenewalPaidOnThePaymentPageIsSeenActive) {
  ServiceRenewalState& page = openLoaded({.serviceId = kServiceId, .fullPage = true, .initialSubscribe = true});
  EXPECT_TRUE(page._subscribeMode);
  // The offer is hidden because its section is already open: `_showOffer` needs `_subscribeMode`
  // to be false.
  EXPECT_FALSE(page._showOffer());
  chooseRenewalSubMethod(page, "paypal");
  run(_subscribe(world().pageHandle()));
  ASSERT_TRUE(world().settle([&] { return world().page()._subscribed; }));
  ServiceRenewalState& after = world().page();
  EXPECT_FALSE(after._subscribeMode);
  EXPECT_FALSE(after._awaitingPayment);
  EXPECT_FALSE(after._subscribing);
  // The service is now renewed by its subscription, so the fresh info changes the action and the
  // control leads to the subscriptions page from here on.
  EXPECT_EQ(after._effectiveAction(), "gateway");
  EXPECT_EQ(backendPaidUntil(), kPaidUntilAfterMonth);
  EXPECT_EQ(serviceRecord()["auto_renew"], true);
  const json::Json requests = renewalRoutes().received(Family::subscribe);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["body"]["payment_method"], "paypal");
  // No subscription term was chosen, so `_subOption` took the one as long as the current one-month
  // term.
  EXPECT_EQ(requests[0]["body"]["pricing_id"], "sub-1m");
  // The backend lists its price as text while the order sends a number, hence the conversion
  // before they are compared.
  EXPECT_EQ(requests[0]["body"]["expected_total"], std::stod(korvel::testing::backend::RenewalRoutes::subscriptionTerms().front().price));
}

TEST_F(ServiceRenewalPageTlsTest, TheSheetOpensTheFullPageInSubscribeModeAndReloadsWhenItCloses) {
  openLoaded({.serviceId = kServiceId});
  // Kept before the push, because `world().page()` names the full page once it lies on top.
  std::shared_ptr<ServiceRenewalState> sheet = world().pageHandle();
  // Not run to its end like other flows: it waits for the pushed page to close, which happens
  // further down.
  toolkit::async::Future<void> opening = _openSubscribe(sheet).future();
  ASSERT_TRUE(world().settle([&] { return find::byType<ServiceRenewalPage>().count() == 2; }));
  EXPECT_TRUE(sheet->_subPageOpen);
  const ServiceRenewalPageProps& pushed = world().page().props();
  EXPECT_TRUE(pushed.fullPage);
  EXPECT_TRUE(pushed.initialSubscribe);
  EXPECT_FALSE(pushed.useReferralBalance);
  EXPECT_FALSE(pushed.forcePay);
  EXPECT_EQ(pushed.serviceId, kServiceId);
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  EXPECT_TRUE(world().page()._subscribeMode);

  // A second push is refused while the first is open.
  run(_openSubscribe(sheet));
  // Still the sheet and one full page. `_subPageOpen` turned the second call away, and that call
  // ended at once instead of waiting.
  EXPECT_EQ(find::byType<ServiceRenewalPage>().count(), 2u);

  // Counted after the full page's own load, so the single extra read belongs to the sheet.
  const std::size_t reads = renewalInfoReads();
  world().closeTop();
  ASSERT_TRUE(world().settle([&] { return opening.isReady(); }));
  EXPECT_FALSE(sheet->_subPageOpen);
  EXPECT_EQ(renewalInfoReads(), reads + 1) << "the sheet reloads when the full page closes";
}

TEST_F(ServiceRenewalPageTlsTest, TheSubscriptionUsesTheOnlyMethodTheOfferAllows) {
  renewalRoutes().setRenewalInfo(
      kServiceId, json::Json{{"renewal_choices", {{"subscribe_offer", {{"methods", json::Json::array({"paypal"})}}}}}});
  ServiceRenewalState& page = openFullPage();
  // `_subMethods` filters the app's table by the offer's list, which leaves PayPal alone.
  ASSERT_EQ(page._subMethods().size(), 1u);
  // No method is chosen beforehand, so `_subscribe` has to take the remaining one by itself.
  run(_subscribe(world().pageHandle()));
  EXPECT_EQ(renewalRoutes().received(Family::subscribe).at(0)["body"]["payment_method"], "paypal");
}

TEST_F(ServiceRenewalPageTlsTest, ARefusedSubscriptionShowsItsTextAndChangedOptionsClearTheTerm) {
  ServiceRenewalState& page = openFullPage();
  // Picks a term other than the default, so that its removal after the refusal can be seen.
  chooseRenewalSubTerm(page, "sub-12m");
  renewalRoutes().queueAnswer(
      Family::subscribe, BackendAnswer{409, json::Json{{"status", "error"}, {"error_code", "renewal_price_changed"}}});
  run(_subscribe(world().pageHandle()));
  EXPECT_EQ(world().page()._notice, std::optional<std::string>(world().tr("renewal_options_refreshed")));
  EXPECT_EQ(world().page()._subPricingId, std::nullopt);

  // Without an error code the refusal is not taken for changed options, and the general text for
  // the automatic renewal appears.
  renewalRoutes().queueAnswer(Family::subscribe, BackendAnswer{400, json::Json{{"status", "error"}}});
  run(_subscribe(world().pageHandle()));
  EXPECT_EQ(world().page()._error, std::optional<std::string>(MyAPI::tr("renewal_autorenew_error")));
  EXPECT_FALSE(world().page()._busy);
  EXPECT_EQ(backendPaidUntil(), kPaidUntil);
}

// A service renewed by a recurring subscription: the renew control opens the subscriptions
// page of the service; coming back with true turns the control into paying.
TEST_F(ServiceRenewalPageTlsTest, TheGatewayActionLeadsToTheSubscriptionsPageAndBackToPaying) {
  renewalRoutes().setRenewalInfo(kServiceId, json::Json{{"renewal_action", "gateway"}});
  ServiceRenewalState& page = openFullPage();
  EXPECT_EQ(page._effectiveAction(), "gateway");
  // The subscribe offer needs the action to be "pay", so a service that a subscription already
  // renews does not get it.
  EXPECT_EQ(page._offer(), nullptr);
  // Left running, because the flow waits for the result of the subscriptions page and that page is
  // closed below.
  toolkit::async::Future<void> acting = _act(world().pageHandle()).future();
  ASSERT_TRUE(world().settle([&] { return find::byType<RecurringSubscriptionPage>().count() > 0; }));
  EXPECT_TRUE(world().page()._subPageOpen);
  const RecurringSubscriptionPageProps& opened =
      world().tester().widget<RecurringSubscriptionPage>(find::byType<RecurringSubscriptionPage>()).props;
  EXPECT_EQ(opened.vpnId, std::optional<std::string>(kServiceId));
  EXPECT_TRUE(opened.returnToRenewal);

  // The value true is the subscriptions page's way to say that the user wants to pay for this
  // renewal directly.
  world().navigator().pop(std::any(true));
  ASSERT_TRUE(world().settle([&] { return acting.isReady(); }));
  EXPECT_FALSE(world().page()._subPageOpen);
  EXPECT_TRUE(world().page()._payOnce);
  // The backend's action is still "gateway"; `_payOnce` together with canPay turns it into "pay"
  // for this page.
  EXPECT_EQ(world().page()._effectiveAction(), "pay");
}

TEST_F(ServiceRenewalPageTlsTest, TheGatewayActionWithForcePayPaysDirectlyWhenItMayPay) {
  renewalRoutes().setRenewalInfo(kServiceId, json::Json{{"renewal_action", "gateway"}});
  ServiceRenewalState& forced = openLoaded({.serviceId = kServiceId, .fullPage = true, .forcePay = true});
  EXPECT_EQ(forced._effectiveAction(), "pay");
  // Closed before the second page opens; the reference `forced` is not used after this point.
  world().closeTop();

  renewalRoutes().setRenewalInfo(kServiceId,
                                 json::Json{{"renewal_action", "gateway"}, {"renewal_choices", {{"can_pay", false}}}});
  ServiceRenewalState& refused = openLoaded({.serviceId = kServiceId, .fullPage = true, .forcePay = true});
  // forcePay expresses a wish, and the backend's canPay decides. With can_pay false the action
  // stays as it came.
  EXPECT_EQ(refused._effectiveAction(), "gateway");
  EXPECT_EQ(refused._offer(), nullptr);
}

TEST_F(ServiceRenewalPageTlsTest, ARestoringServiceIsWatchedWithoutAPayment) {
  renewalRoutes().setRenewalInfo(kServiceId, json::Json{{"renewal_action", "restoring"}, {"status", "suspended"}});
  ServiceRenewalState& page = openFullPage();
  // No order was sent, so the load itself must have started the watch on seeing the restoring
  // action.
  ASSERT_NE(page._watchTimer, nullptr);
  const std::size_t reads = renewalInfoReads();
  world().advance(kRenewalWatchPeriod);
  ASSERT_TRUE(world().settle([&] { return renewalInfoReads() == reads + 1; }));
}

TEST_F(ServiceRenewalPageTlsTest, AResultForAnotherAccountIsDropped) {
  bool current = true;
  // Opened without waiting for the load, since with this test `_loading` is expected to stay true
  // and the helper's wait would fail.
  world().open({.serviceId = kServiceId, .isCurrent = [&current] { return current; }, .fullPage = true});
  // Changed before the load's answer is processed, so the answer arrives at a page whose opener
  // has given it up.
  current = false;
  world().settle([] { return true; });
  world().advance(std::chrono::seconds(1));
  world().settle([] { return true; });
  EXPECT_TRUE(world().page()._loading) << "the opener's test said no: nothing was applied";
  EXPECT_FALSE(world().page()._info.has_value());
}

// A paused service (the home screen's "renew") has an offer too; paying its renewal on the
// payment page brings it back among the account's active services, paid from now on.
TEST_F(ServiceRenewalPageTlsTest, ASuspendedServiceRenewedOnThePaymentPageIsActiveAgain) {
  const std::string paused = "1101";  // the fixtures' suspended service in Oslo
  // The record is looked up among the active services, so a suspended one yields null at first.
  ASSERT_TRUE(serviceRecord(paused).is_null());
  ServiceRenewalState& page = openLoaded({.serviceId = paused, .fullPage = true});
  ASSERT_TRUE(page._info.has_value());
  EXPECT_EQ(page._info->status, "suspended");
  // A copy, because the reloads during the payment replace `_info`.
  const std::string before = page._info->paidUntil;
  world().tap("renewal-pay");
  ASSERT_TRUE(world().settle([&] { return world().page()._renewed; }));

  const json::Json restored = serviceRecord(paused);
  ASSERT_FALSE(restored.is_null()) << "the renewed service stands among the active ones";
  EXPECT_EQ(restored.value("status", ""), "active");
  EXPECT_EQ(restored.value("location", ""), "Oslo, NO");
  // The exact date is left open, because the term counts from the current time. It is enough that
  // it moved and that the page agrees with the backend.
  EXPECT_NE(backendPaidUntil(paused), before);
  EXPECT_EQ(world().page()._info->paidUntil, backendPaidUntil(paused));
  EXPECT_EQ(world().page()._watchTimer, nullptr);
}

}  // namespace
}  // namespace korvel::app::renewal_testing
