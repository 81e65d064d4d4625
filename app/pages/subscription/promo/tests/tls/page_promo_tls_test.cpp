// The promo code of the subscription page over the test backend: which cart a quote, refusal
// and suggestion list still belong to, when the cart may carry a code, how a linked or
// automatic code follows the term, the re-quote before an order (retry, final refusal, the
// silent drop of an automatic code) and the promo field's apply report.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_requote.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/services/api/my_api.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/service_api/billing/promo_routes.h"
#include "testing/backend/service_api/billing/trial_routes.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;
namespace backend = korvel::testing::backend;

// Opens a page with a known cart, so that a case sets only the fields it is about, and waits for
// asynchronous work through the world's settle loop.
class PagePromoTlsTest : public SubscriptionPageTlsTest {
 protected:
  void SetUp() override {
    SubscriptionPageTlsTest::SetUp();
    // The base set-up decides `active`; when it is false the server is left untouched.
    if (!active) return;
    // No trial offer: a trial in play would keep automatic codes away.
    server->serviceApi().module<backend::TrialRoutes>().setOffer(json::Json{{"eligible", false}});
  }

  backend::PromoRoutes& promoRoutes() { return server->serviceApi().module<backend::PromoRoutes>(); }

  // Fills in country and city only where the case gave none, while the package is always 501. The
  // reference belongs to the world's current page.
  SubscriptionPageState& open(SubscriptionPageProps props = {}) {
    props.package = catalogPackage("501");
    if (!props.countryCode) props.countryCode = "nl";
    if (!props.cityId) props.cityId = "ams";
    world().open(std::move(props));
    EXPECT_TRUE(world().settle([&] { return world().isOpen() && world().page()._recurringLoaded; }));
    SubscriptionPageState& page = world().page();
    // Set after the load has settled, so a case starts on the monthly plan whatever the load
    // selected.
    page._selectedPricingId = "501-m1";
    return page;
  }

  // The free tier's policy: the built-in automatic code, with or without a 12-month default.
  static FreeVpnCapabilities policy(std::optional<int> defaultTerm, std::string code = "YEAR25") {
    FreeVpnCapabilities caps;
    caps.uiPolicy.autoPromoCode = std::move(code);
    caps.uiPolicy.upsellDefaultTermMonths = defaultTerm;
    return caps;
  }

  // The quote requests of `code` the backend received (the page's promo field quotes too).
  int quotesOf(const std::string& code) {
    int n = 0;
    for (const json::Json& body : promoRoutes().received(backend::PromoRoutes::kQuoteRoute)) {
      // The null default makes a body without `promo_code` compare unequal to the code, so it is
      // not counted.
      if (body.value("promo_code", json::Json()) == code) ++n;
    }
    return n;
  }

  // Settles the world until the task's future is ready, then hands out its value. The task has to
  // be moved in, as the tests with two running requests do.
  template <class T>
  T run(toolkit::async::Task<T> task) {
    toolkit::async::Future<T> f = task.future();
    EXPECT_TRUE(world().settle([&] { return f.isReady(); }));
    return f.value();
  }

  // The cart key is read from the page at the moment of the call, so set the cart fields first.
  // The code is not compared with the page's, which lets a test plant a quote of another code. The
  // amounts agree: 999 - 200 = 799.
  PromoQuote quoteFor(const SubscriptionPageState& page, const std::string& code) {
    return PromoQuote::fromJson(json::Json{{"code", code},
                                           {"original_minor", 999},
                                           {"discount_minor", 200},
                                           {"total_minor", 799},
                                           {"currency", "USD"}},
                                promoCartKey(page));
  }
};

TEST_F(PagePromoTlsTest, AQuoteHoldsOnlyForTheCartItWasMadeFor) {
  // Each entry changes one part of the cart key and nothing else, so a failure names the part that
  // was left out.
  struct Case {
    const char* change;
    std::function<void(SubscriptionPageState&)> apply;
  } cases[] = {
      {"tier", [](SubscriptionPageState& p) { p._sharedTier = true; }},
      {"plan", [](SubscriptionPageState& p) { p._selectedPricingId = "501-m3"; }},
      {"method", [](SubscriptionPageState& p) { p._webMethod = "paypal"; }},
      {"billing mode", [](SubscriptionPageState& p) { p._webRecurring = false; }},
      {"quantity", [](SubscriptionPageState& p) { p._webQuantity = 3; }},
      {"account revision", [](SubscriptionPageState&) { MyAPI::accountRevision().raise(); }},
  };
  SubscriptionPageState& page = open();
  for (const Case& c : cases) {
    // Each round restores the whole cart, since the case before left its field changed. The
    // account revision is not put back; the new quote is simply made with the key as it stands by
    // then.
    page._sharedTier = false;
    page._selectedPricingId = "501-m1";
    page._webMethod = "stripe_card";
    page._webRecurring = true;
    page._webQuantity = 1;
    page._trialSelected = false;
    page._promoCode = "SPRING20";
    page._promoQuote = quoteFor(page, "SPRING20");
    // Without a valid quote to begin with, the null after the change would prove nothing.
    ASSERT_NE(validPromo(page), nullptr) << c.change;
    const std::string before = promoCartKey(page);
    c.apply(page);
    EXPECT_NE(promoCartKey(page), before) << c.change;
    EXPECT_EQ(quotedPromo(page), nullptr) << c.change << " makes the quote stale";
  }

  page._selectedPricingId = "501-m1";
  page._webMethod = "stripe_card";
  page._sharedTier = false;
  page._webRecurring = true;
  page._webQuantity = 1;
  // The quote matches the cart again, so the next check fails on the code alone.
  page._promoQuote = quoteFor(page, "SPRING20");
  page._promoCode = "OTHER10";
  EXPECT_EQ(quotedPromo(page), nullptr) << "a quote of another code";
  page._promoCode = "SPRING20";
  // The trial is not part of what makes a quote stale: `quotedPromo` still returns it, and only
  // `validPromo` holds it back.
  page._trialSelected = true;
  EXPECT_NE(quotedPromo(page), nullptr);
  EXPECT_EQ(validPromo(page), nullptr) << "no promo rides along with a trial";
}

TEST_F(PagePromoTlsTest, TheCartTakesNoCodeForGooglePayOrSeveralLocations) {
  SubscriptionPageState& page = open();
  // Of the two wallet methods only Google Pay is refused. With a single location, eligibility
  // follows the method exactly, so both functions are checked against the same column.
  struct Case {
    const char* method;
    bool offered;
  } cases[] = {{"stripe_card", true}, {"stripe_applepay", true}, {"googlepay", false}, {"paypal", true}};
  for (const Case& c : cases) {
    page._webMethod = c.method;
    EXPECT_EQ(promoOfferedForMethod(page), c.offered) << c.method;
    EXPECT_EQ(promoEligible(page), c.offered) << c.method;
  }

  // A new world gets its own page with two locations; the first `page` is not used after this.
  useWorld({"en", 1});
  SubscriptionPageState& several =
      open({.locations = {{.cityId = "ams", .groupId = "nl"}, {.cityId = "fra", .groupId = "de"}}});
  // The method on its own would allow a code, so the refusal below comes from the two locations.
  EXPECT_TRUE(promoOfferedForMethod(several));
  EXPECT_TRUE(promoMultiLocation(several));
  EXPECT_FALSE(promoEligible(several));
}

TEST_F(PagePromoTlsTest, ALinkedIntroductoryCodeGivesWayToTheAutomaticCodeOnTheAnnualTerm) {
  // The spaces and lower case show the normalising: " start20 " is stored as "START20".
  SubscriptionPageState& page = open({.promoCode = " start20 "});
  page._freeCapabilities = policy(12);
  // The policy is set after the page has opened, so the sync is called by hand to take it into
  // account.
  syncLinkedPromoToTerm(page);
  EXPECT_EQ(page._linkedPromoCode, "START20");
  EXPECT_EQ(page._promoCode, "START20");

  page._selectedPricingId = "501-y1";
  // A quote is planted for the code about to be replaced, to see the sync drop it together with
  // the code.
  page._promoQuote = quoteFor(page, "START20");
  syncLinkedPromoToTerm(page);
  EXPECT_EQ(page._promoCode, "YEAR25") << "introductory codes are hidden on the annual term";
  EXPECT_FALSE(page._promoQuote) << "the quote of the replaced code is dropped";
  // The cart now holds YEAR25, yet it still counts as coming from the link, because it stands in
  // for the link's code.
  EXPECT_TRUE(promoFromLink(page));

  // `_linkedPromoCode` was not overwritten by the automatic code, which is how START20 can return
  // here.
  page._selectedPricingId = "501-m3";
  syncLinkedPromoToTerm(page);
  EXPECT_EQ(page._promoCode, "START20") << "the link code comes back on another term";

  // MYCODE is neither the linked nor the automatic code, so the annual term that swapped START20
  // for YEAR25 leaves it in place.
  page._promoCode = "MYCODE";
  page._selectedPricingId = "501-y1";
  syncLinkedPromoToTerm(page);
  EXPECT_EQ(page._promoCode, "MYCODE") << "a typed code is never replaced";
}

TEST_F(PagePromoTlsTest, AnAnnualOnlyAutomaticCodeFillsTheCartOnlyOnTheAnnualTermOfAnAnnualDefault) {
  // YEAR25 needs both the annual plan and a 12-month default: dropping either one, as in the
  // second and third entries, leaves the cart empty. SUMMER15 has no such limit and fills a
  // three-month cart. The code "NONE" fills nothing, even where YEAR25 would.
  struct Case {
    std::optional<int> defaultTerm;
    const char* pricingId;
    const char* code;
    const char* expected;
  } cases[] = {
      {12, "501-y1", "YEAR25", "YEAR25"}, {12, "501-m1", "YEAR25", ""}, {std::nullopt, "501-y1", "YEAR25", ""},
      {12, "501-m3", "SUMMER15", "SUMMER15"}, {12, "501-y1", "NONE", ""},
  };
  SubscriptionPageState& page = open();
  for (const Case& c : cases) {
    page._freeCapabilities = policy(c.defaultTerm, c.code);
    // Both fields go back to empty, so that a case does not inherit the code the one before filled
    // in.
    page._promoCode.clear();
    page._serverAutoPromoCode.clear();
    page._selectedPricingId = c.pricingId;
    syncLinkedPromoToTerm(page);
    EXPECT_EQ(page._promoCode, c.expected) << c.code << " on " << c.pricingId;
    EXPECT_EQ(page._serverAutoPromoCode, c.expected);
  }

  page._freeCapabilities = policy(12);
  page._promoCode.clear();
  page._serverAutoPromoCode.clear();
  page._selectedPricingId = "501-y1";
  syncLinkedPromoToTerm(page);
  // The quote and the applied mark are set by hand, to check that all three fields are emptied
  // when the code leaves the cart.
  page._promoQuote = quoteFor(page, "YEAR25");
  page._appliedPromoCode = "YEAR25";
  page._selectedPricingId = "501-m1";
  syncLinkedPromoToTerm(page);
  EXPECT_EQ(page._promoCode, "") << "the annual code leaves the monthly cart";
  EXPECT_FALSE(page._promoQuote);
  EXPECT_FALSE(page._appliedPromoCode);

  // Term and default are the ones that filled in YEAR25 above; only the tier differs.
  page._sharedTier = true;
  page._selectedPricingId = "501-y1";
  syncLinkedPromoToTerm(page);
  EXPECT_EQ(page._promoCode, "") << "annual-only codes are not for shared seats";
}

TEST_F(PagePromoTlsTest, TheRequoteRetriesARefusalThatMayPassAndStopsAtAFinalOne) {
  SubscriptionPageState& page = open({.promoCode = "SPRING20"});
  // The code from the page's argument sits in the cart before the first explicit re-quote.
  ASSERT_EQ(page._promoCode, "SPRING20");

  // A true result means the order may go on. The page then holds a quote valid for the current
  // cart and the code marked as applied.
  EXPECT_TRUE(run(requotePromoForCart(page.self())));
  ASSERT_NE(validPromo(page), nullptr);
  EXPECT_EQ(validPromo(page)->code(), "SPRING20");
  EXPECT_EQ(page._appliedPromoCode, "SPRING20");
  // The newest quote body describes the cart: the monthly plan, the method, and the "nl" and "ams"
  // that `open` fills in by default.
  json::Json sent = promoRoutes().received(backend::PromoRoutes::kQuoteRoute).back();
  EXPECT_EQ(sent["pricing_id"], "501-m1");
  EXPECT_EQ(sent["payment_method"], "stripe_card");
  EXPECT_EQ(sent["group_id"], "nl");
  EXPECT_EQ(sent["city_id"], "ams");
  EXPECT_FALSE(page._webBusy);

  // An expired quote, then a fresh one: the checkout goes on with the fresh quote.
  page._webMethod = "paypal";
  // The new method makes the earlier quote stale, so the re-quote has to ask the backend again.
  EXPECT_EQ(validPromo(page), nullptr);
  // Counted just before the call, because the page's promo field sends quotes of its own.
  const int before = quotesOf("SPRING20");
  promoRoutes().queueAnswer(backend::PromoRoutes::kQuoteRoute,
                            backend::refusal(409, "promo_quote_expired", "Quote expired"));
  EXPECT_TRUE(run(requotePromoForCart(page.self())));
  // One request took the queued refusal and the retry got the fresh quote, hence two more.
  EXPECT_EQ(quotesOf("SPRING20"), before + 2);
  EXPECT_NE(validPromo(page), nullptr);

  // Two such refusals: the message, and paying without the promo offered.
  page._webMethod = "stripe_card";
  // One queued refusal would be cured by the retry, as above; two use up both attempts.
  for (int i = 0; i < 2; ++i) {
    promoRoutes().queueAnswer(backend::PromoRoutes::kQuoteRoute,
                              backend::refusal(409, "promo_quote_expired", "Quote expired"));
  }
  EXPECT_FALSE(run(requotePromoForCart(page.self())));
  EXPECT_EQ(page._webMessage, "checkout_promo_requote_failed");
  EXPECT_TRUE(page._webMessageIsInfo);
  EXPECT_TRUE(page._promoFailureShown);
  EXPECT_EQ(page._promoCode, "SPRING20") << "a linked code is kept for another try";

  // A final refusal is asked once.
  page._promoCode = "NOSUCH";
  // The part before left this flag true, and the check at the end would pass without a new
  // failure.
  page._promoFailureShown = false;
  EXPECT_FALSE(run(requotePromoForCart(page.self())));
  // Exactly one request, against two for the expired quote: no retry follows an unknown code.
  EXPECT_EQ(quotesOf("NOSUCH"), 1);
  EXPECT_TRUE(page._promoFailureShown);
}

TEST_F(PagePromoTlsTest, ARefusedAutomaticCodeIsDroppedSilentlyUnlessItHadBeenApplied) {
  SubscriptionPageState& page = open();
  page._freeCapabilities = policy(12);
  page._selectedPricingId = "501-y1";
  syncLinkedPromoToTerm(page);
  // The code has to be automatic here, since a linked one is kept and reported instead.
  ASSERT_TRUE(promoFromServerAuto(page));
  // The backend no longer knows the code, so its refusal is a final one.
  promoRoutes().removeCode("YEAR25");

  EXPECT_TRUE(run(requotePromoForCart(page.self()))) << "the order goes on without the promo";
  EXPECT_EQ(page._promoCode, "");
  EXPECT_TRUE(page._promoTouched);
  EXPECT_FALSE(page._webMessage);
  // Plan and policy are still those that filled in YEAR25 at first; `_promoTouched` records that
  // the cart must now stay empty.
  syncLinkedPromoToTerm(page);
  EXPECT_EQ(page._promoCode, "") << "no automatic code comes back on this page";

  useWorld({"en", 1});
  SubscriptionPageState& applied = open();
  applied._freeCapabilities = policy(12);
  applied._selectedPricingId = "501-y1";
  syncLinkedPromoToTerm(applied);
  // This mark is what differs from the first half: a discount already shown as applied may not
  // vanish without a word.
  applied._appliedPromoCode = "YEAR25";
  EXPECT_FALSE(run(requotePromoForCart(applied.self())));
  EXPECT_EQ(applied._promoCode, "") << "a final refusal drops it with a message";
  EXPECT_EQ(applied._webMessage, "checkout_promo_requote_failed");
  // Unlike the linked code in the test before, the refused code is gone from the cart, and this
  // flag stays down.
  EXPECT_FALSE(applied._promoFailureShown);
}

TEST_F(PagePromoTlsTest, WithoutAPlanTheRequoteStopsWithAMessage) {
  SubscriptionPageState& page = open({.promoCode = "SPRING20"});
  // With an empty price list the selected id matches no plan.
  page._webPricing = std::vector<Pricing>{};
  const int before = quotesOf("SPRING20");
  EXPECT_FALSE(run(requotePromoForCart(page.self())));
  EXPECT_EQ(page._webMessage, "checkout_plan_missing");
  // The missing plan is noticed before anything is sent, so the count does not move.
  EXPECT_EQ(quotesOf("SPRING20"), before);
}

TEST_F(PagePromoTlsTest, AnOlderRequestOrACartChangedMeanwhileGetsNoQuote) {
  SubscriptionPageState& page = open({.promoCode = "SPRING20"});
  // Both requests are under way before either is waited for, so the second one overtakes the
  // first.
  toolkit::async::Task<DataOrFailure<PromoQuote>> first = quotePageCart(page.self(), "SPRING20");
  toolkit::async::Task<DataOrFailure<PromoQuote>> second = quotePageCart(page.self(), "SPRING20");
  // The older request fails although its code and cart equal those of the newer one; being
  // overtaken is enough.
  DataOrFailure<PromoQuote> older = run(std::move(first));
  DataOrFailure<PromoQuote> newer = run(std::move(second));
  EXPECT_TRUE(newer.isSuccess());
  EXPECT_FALSE(older.isSuccess()) << "a newer request makes the older one stale";

  toolkit::async::Task<DataOrFailure<PromoQuote>> changing = quotePageCart(page.self(), "SPRING20");
  // No newer request exists this time, so the failure comes from the quantity going from 1 to 2
  // while the quote was running.
  page._webQuantity = 2;
  EXPECT_FALSE(run(std::move(changing)).isSuccess()) << "a cart change while it runs";
}

TEST_F(PagePromoTlsTest, TheApplyReportMarksRefusalsForThisCartAndDropsARefusedAutomaticCode) {
  SubscriptionPageState& page = open();
  // A refusal is either final or retryable, never both. The reasons are close in name:
  // "promo_quote_expired" may pass on another try, while "promo_expired" is final even when the
  // report comes from a retry.
  struct Case {
    const char* source;
    const char* reason;
    bool failed;
    bool retry;
  } cases[] = {
      {"manual", "promo_not_found", true, false},
      {"requote", "promo_quote_expired", false, true},
      {"retry", "promo_expired", true, false},
      {"manual", "promo_relay_unavailable", true, false},
  };
  for (const Case& c : cases) {
    page._promoCode = "SPRING20";
    page._serverAutoPromoCode.clear();
    // The report carries the cart key it was made for, which is what ties the refusal to this
    // cart.
    onPromoApplied(page, {.code = "SPRING20",
                          .cartKey = promoCartKey(page),
                          .kind = "manual",
                          .source = c.source,
                          .ok = false,
                          .reason = std::string(c.reason)});
    EXPECT_EQ(promoFailedHere(page), c.failed) << c.source << " " << c.reason;
    EXPECT_EQ(promoRetryHere(page), c.retry) << c.source << " " << c.reason;
  }
  page._webQuantity = 2;
  EXPECT_FALSE(promoFailedHere(page)) << "a refusal belongs to its cart";

  // A success clears the failure left by the loop, even though that belonged to another quantity.
  // `_promoSource` takes the report's `kind`, "chip", and not its `source`, "field".
  onPromoApplied(page, {.code = "SPRING20", .cartKey = promoCartKey(page), .kind = "chip", .source = "field", .ok = true});
  EXPECT_EQ(page._appliedPromoCode, "SPRING20");
  EXPECT_EQ(page._promoSource, "chip");
  EXPECT_FALSE(page._promoFailedKey);

  // Equal values in the two fields are what mark the code as automatic.
  page._promoCode = "YEAR25";
  page._serverAutoPromoCode = "YEAR25";
  onPromoApplied(page, {.code = "YEAR25",
                        .cartKey = promoCartKey(page),
                        .kind = "link",
                        .source = "requote",
                        .ok = false,
                        .reason = std::string("promo_quote_expired")});
  EXPECT_EQ(page._promoCode, "YEAR25") << "a retryable refusal keeps it";
  EXPECT_TRUE(page._promoFailureShown);
  // Same code, cart and reason as the report before; only the source differs, "auto" instead of
  // "requote", and that decides between keeping and dropping.
  onPromoApplied(page, {.code = "YEAR25",
                        .cartKey = promoCartKey(page),
                        .kind = "link",
                        .source = "auto",
                        .ok = false,
                        .reason = std::string("promo_quote_expired")});
  EXPECT_EQ(page._promoCode, "") << "any refusal from elsewhere drops an automatic code";
  EXPECT_TRUE(page._promoTouched);
}

}  // namespace
}  // namespace korvel::app
