// The sizing rules of an order on the subscription page: least and most quantities, the
// one-time count and its places, the seat discount, the referral share and whether the
// shared tariff may be chosen.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/subscription/pricing/tests/detached_page.h"
#include "app/pages/subscription/slots/one_time_places.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/page_slots.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/referral_balance.h"
#include "app/pages/subscription/slots/shared_seats.h"

namespace korvel::app {
namespace {

using pricing_testing::DetachedPage;
using pricing_testing::packageWith;
using pricing_testing::plan;
using pricing_testing::sharedQuote;

// Each location gets its own city and group id (c0 with g0, c1 with g1), so no two count as the
// same place.
std::vector<SubscriptionLocation> locations(int n) {
  std::vector<SubscriptionLocation> out;
  for (int i = 0; i < n; ++i) out.push_back({.cityId = "c" + std::to_string(i), .groupId = "g" + std::to_string(i)});
  return out;
}

// The flag is "NL" whatever the country, so a test that checks flags must overwrite it.
SlotPlaceChoice pick(const std::string& city, const std::string& country) {
  SlotPlaceChoice choice;
  choice.city.id = city;
  choice.country.id = country;
  choice.country.flag = "NL";
  return choice;
}

TEST(SharedDiscountPercentTest, SmallestCountedSavingRoundedHalfUp) {
  struct Case {
    std::vector<std::pair<double, double>> pairs;
    std::optional<int> percent;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // No saving is expected as nullopt and not as 0, so equal prices give no percentage. Pairs with
  // a zero or infinite price, or with a reduced price above the full one, yield nothing either.
  // With savings of 30 % and 10 % the answer is 10, which holds for both terms.
  const std::vector<Case> cases = {
      {{{10.00, 7.00}}, 30},
      {{{9.99, 6.66}}, 33},
      {{{10.00, 9.95}}, 1},               // 0.5 % rounds up
      {{{10.00, 9.96}}, std::nullopt},    // 0.4 % rounds to nothing
      {{{10.00, 7.00}, {30.00, 27.00}}, 10},  // the smallest term's saving wins
      {{{10.00, 10.00}, {20.00, 20.00}}, std::nullopt},
      {{{0, 5.00}, {10.00, 0}, {inf, 1.00}, {5.00, 6.00}}, std::nullopt},
      {{{0, 5.00}, {10.00, 5.00}}, 50},   // an unusable pair is skipped, not counted as 0 %
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The check for an empty list keeps the failure message from reading a first pair that does
    // not exist.
    EXPECT_EQ(sharedDiscountPercent(c.pairs), c.percent) << c.pairs.size() << " pairs, first "
                                                          << (c.pairs.empty() ? 0 : c.pairs[0].first);
  }
}

TEST(QuantityRulesTest, MinimumPurchaseQuantityIsUpgradePlusLocationsClampedTo20) {
  // 3 places to upgrade from plus 25 new locations make 28, which is cut to 20. The count of new
  // locations is capped at 20 by itself as well.
  DetachedPage many({.locations = locations(25)});
  many->_upgradeFromQuantity = 3;
  EXPECT_EQ(minimumPurchaseQuantity(*many), 20);
  EXPECT_EQ(newLocationCount(*many), 20);

  // With no locations and no upgrade the minimum is still 1, so an order is never empty.
  DetachedPage none;
  EXPECT_EQ(minimumPurchaseQuantity(*none), 1);
  EXPECT_EQ(webMinimumQuantity(*none), 1);

  // 4 existing places plus 2 new locations give 6.
  DetachedPage upgrade({.locations = locations(2)});
  upgrade->_upgradeFromQuantity = 4;
  EXPECT_EQ(minimumPurchaseQuantity(*upgrade), 6);
  // An auto-renewing personal order needs only the new locations: the upgrade adds to them.
  EXPECT_EQ(webMinimumQuantity(*upgrade), 2);
  // The shared tariff has no store upgrade here, so only the locations count.
  upgrade->_sharedTier = true;
  EXPECT_EQ(minimumPurchaseQuantity(*upgrade), 2);
}

// The chosen count is held between the number of locations and the maximum: with 3 locations a
// choice of 2 becomes 3, and a personal choice of 25 becomes 20. Where no stepper is allowed the
// choice is ignored, so 5 falls back to 1 without a location, and 7 falls back to 3 under a trial
// offer.
TEST(QuantityRulesTest, OneTimeCountFollowsTheChoiceWithinBaseAndMaximum) {
  struct Case {
    const char* name;
    int locations;
    std::optional<std::string> countryCode;
    std::optional<int> choice;
    bool trialOffer;
    int count;
  };
  const std::vector<Case> cases = {
      {"three locations, nothing chosen", 3, std::nullopt, std::nullopt, false, 3},
      {"below the base", 3, std::nullopt, 2, false, 3},
      {"raised", 3, std::nullopt, 10, false, 10},
      {"above the personal maximum", 1, "nl", 25, false, 20},
      {"no location and no country: no stepper", 0, std::nullopt, 5, false, 1},
      {"trial offer: no stepper", 3, "nl", 7, true, 3},
  };
  for (const Case& c : cases) {
    SubscriptionPageProps props{.countryCode = c.countryCode, .locations = locations(c.locations)};
    // The offer has to be set before the props are moved into the page on the next line.
    if (c.trialOffer) props.trialOffer = TrialOffer{};
    DetachedPage page(std::move(props));
    page->_oneTimeCountChoice = c.choice;
    EXPECT_EQ(oneTimeCount(*page), c.count) << c.name;
  }
}

// The limit belongs to the term and not to the package: with m3 selected it is 5, although the
// quote of m1 stops at 3. A choice of 9 is therefore cut to 5. Plan m6 carries no shared quote,
// which is why 6 months allows a single seat.
TEST(QuantityRulesTest, SharedSeatsAreBoundedByTheSelectedTermsQuote) {
  DetachedPage page({.package = packageWith({plan("m1", "5.00", 1, "month", "USD", sharedQuote("2.00", true, 3)),
                                             plan("m3", "13.50", 3, "month", "USD", sharedQuote("5.40", true, 5)),
                                             plan("m6", "25.00", 6)})});
  page->_sharedTier = true;
  page->_selectedPricingId = "m3";
  EXPECT_EQ(sharedWebMaxQuantity(*page), 5);
  EXPECT_EQ(webOneTimeMax(*page), 5);
  page->_oneTimeCountChoice = 9;
  EXPECT_EQ(oneTimeCount(*page), 5);
  EXPECT_TRUE(sharedAutoRenew(*page));
  // A year written as 1 "Years" is found as 12 months; a term without a quote allows 1 seat.
  EXPECT_EQ(sharedMaxQuantityFor(*page, 6), 1);
  EXPECT_EQ(sharedMaxQuantityFor(*page, 1), 3);
}

// The period is converted to months before the lookup: 1 "Years" is found under 12 and not under
// 1, so the bare number must not be taken as a month count.
TEST(QuantityRulesTest, SharedQuoteForReadsYearPeriodsInAnyCase) {
  DetachedPage page({.package = packageWith({plan("y1", "48.00", 1, "Years", "USD", sharedQuote("19.20", true, 4))})});
  ASSERT_TRUE(sharedQuoteFor(*page, 12).has_value());
  EXPECT_EQ(sharedQuoteFor(*page, 12)->maxQuantity, 4);
  EXPECT_FALSE(sharedQuoteFor(*page, 1).has_value());
}

// All 3 locations must fit into one shared quote: a quote for up to 2 seats refuses the tariff,
// and one for exactly 3 accepts it. Without any quote the tariff cannot be chosen at all.
TEST(SharedSelectableTest, SeveralLocationsNeedAQuoteTakingThemAll) {
  auto pageFor = [](int maxQuantity) {
    return DetachedPage({.package = packageWith({plan("m1", "5.00", 1, "month", "USD", sharedQuote("2.00", true, maxQuantity))}),
                         .locations = locations(3)});
  };
  EXPECT_FALSE(sharedSelectable(*pageFor(2)));
  EXPECT_TRUE(sharedSelectable(*pageFor(3)));

  DetachedPage noQuote({.package = packageWith({plan("m1", "5.00", 1)})});
  EXPECT_FALSE(sharedSelectable(*noQuote));
}

// The three pages share one package with a valid quote, so only the pending payment or the
// automatic purchase can change the result. A pending payment blocks the shared tariff only when
// it is itself personal.
TEST(SharedSelectableTest, APendingPersonalPaymentOrAnAutomaticStorePurchaseKeepsThePersonalTariff) {
  const VpnPackage package = packageWith({plan("m1", "5.00", 1, "month", "USD", sharedQuote("2.00"))});
  DetachedPage pendingPersonal({.package = package, .pendingPayment = PendingPayment{.tier = "personal"}});
  EXPECT_FALSE(sharedSelectable(*pendingPersonal));
  DetachedPage pendingShared({.package = package, .pendingPayment = PendingPayment{.tier = "shared"}});
  EXPECT_TRUE(sharedSelectable(*pendingShared));
  DetachedPage automatic({.package = package, .autoPurchaseProductId = "app.korvelvpn.subscription.month"});
  EXPECT_FALSE(sharedSelectable(*automatic));
}

TEST(SharedSelectableTest, ATrialOfferWithoutASharedFormKeepsThePersonalTariff) {
  // The shared form of a trial needs a USD quote; this plan is priced in euros.
  TrialOffer offer;
  offer.currency = "EUR";
  // The plan does carry a shared quote for 5 seats, so a missing quote cannot be what refuses the
  // tariff here.
  DetachedPage page({.package = packageWith({plan("m1", "5.00", 1, "month", "EUR", sharedQuote("2.00", true, 5, "EUR"))}),
                     .trialOffer = offer});
  EXPECT_FALSE(sharedSelectable(*page));
}

// The page's own country and city fill the first place. A count of 3 with no picks therefore
// leaves 2 missing, and no locations are sent while places are still open.
TEST(OneTimePlacesTest, ExtraPlacesStayMissingUntilPicked) {
  DetachedPage page({.countryCode = "nl", .cityId = "ams"});
  EXPECT_EQ(oneTimePlaces(*page, 1).size(), 0u);
  EXPECT_EQ(oneTimeSlotsMissing(*page, 3), 2);
  EXPECT_TRUE(oneTimeLocations(*page, 3).empty());

  // An empty entry keeps its position but counts as missing, so one pick and one gap leave 1 place
  // to fill.
  page->_oneTimeExtraLocations = {pick("fra", "de"), std::nullopt};
  EXPECT_EQ(oneTimeSlotsMissing(*page, 3), 1);
  page->_oneTimeExtraLocations = {pick("fra", "de"), pick("par", "fr")};
  // The order matters: the page's own place comes first and the picks follow in the order they
  // were made. The country code travels as the group id.
  const std::vector<SubscriptionLocation> sent = oneTimeLocations(*page, 3);
  const std::vector<SubscriptionLocation> expected = {
      {.cityId = "ams", .groupId = "nl"}, {.cityId = "fra", .groupId = "de"}, {.cityId = "par", .groupId = "fr"}};
  EXPECT_EQ(sent, expected);
}

// Of 2 places the first is the page's own, so lowering the count from 3 to 2 keeps one pick, the
// earlier one, and drops "par".
TEST(OneTimePlacesTest, LoweringTheCountDropsPicksBeyondItAndRemovingMakesAPlaceMissing) {
  DetachedPage page({.countryCode = "nl", .cityId = "ams"});
  page->_oneTimeCountChoice = 3;
  page->_oneTimeExtraLocations = {pick("fra", "de"), pick("par", "fr")};

  setOneTimeQuantity(*page, 2, true);
  ASSERT_EQ(page->_oneTimeExtraLocations.size(), 1u);
  EXPECT_EQ(page->_oneTimeExtraLocations[0]->city.id, "fra");

  // Index 0 is the page's own place, so index 1 is the first pick. Removing it opens a gap and
  // does not lower the count: at 2 places, 1 is now missing.
  removeSlotLocation(*page, 1);
  EXPECT_EQ(oneTimeSlotsMissing(*page, 2), 1);

  // A single place is the page's own, so no picks may be left over to reappear when the count is
  // raised again.
  setOneTimeQuantity(*page, 1, true);
  EXPECT_TRUE(page->_oneTimeExtraLocations.empty());
  EXPECT_EQ(oneTimeCount(*page), 1);
}

// Follows one notice through its life: 2 places missing, then 1, then none.
TEST(OneTimePlacesTest, TheMissingSlotNoticeFollowsThePicksAndGoesWhenAllAreFilled) {
  DetachedPage page({.countryCode = "nl", .cityId = "ams"});
  page->_oneTimeCountChoice = 3;
  page->_oneTimeExtraLocations = {std::nullopt, std::nullopt};
  const std::optional<std::string> notice = slotNotice(*page, 3);
  ASSERT_TRUE(notice.has_value());
  // slotNotice only returns the text here, so the test puts it into _webMessage itself;
  // refreshSlotNotice needs a notice on show before it has anything to update.
  page->_webMessage = notice;

  page->_oneTimeExtraLocations = {pick("fra", "de"), std::nullopt};
  refreshSlotNotice(*page);
  EXPECT_TRUE(page->_webMessage.has_value());  // still shown, now for the one place missing
  // The two fields must stay equal after an update, so that the message on show is still
  // recognisable as the slot notice.
  EXPECT_EQ(page->_slotNoticeText, page->_webMessage);

  page->_oneTimeExtraLocations = {pick("fra", "de"), pick("par", "fr")};
  refreshSlotNotice(*page);
  EXPECT_FALSE(page->_webMessage.has_value());
  // A notice that has gone is not brought back by a later change.
  page->_oneTimeExtraLocations = {pick("fra", "de"), std::nullopt};
  refreshSlotNotice(*page);
  EXPECT_FALSE(page->_webMessage.has_value());
}

// No route is set, so the first leg puts the whole label into the country and leaves the city and
// flag empty. One pick for 3 places fills the second leg and leaves the third without a value,
// which marks a place still to be chosen.
TEST(OneTimePlacesTest, PlaceLegsComeFromTheRouteOrTheLabelAndFromThePicks) {
  DetachedPage page({.countryCode = "nl", .cityId = "ams", .selectedLocationLabel = "Netherlands · Amsterdam"});
  SlotPlaceChoice paris = pick("par", "fr");
  // The flag is given in capitals on purpose: the leg is expected to carry it in lower case, as
  // "fr".
  paris.country.flag = "FR";
  paris.country.names = {{.lang = "en", .name = "France"}};
  paris.city.names = {{.lang = "en", .name = "Paris"}};
  page->_oneTimeExtraLocations = {paris};
  const std::vector<std::optional<OneTimeSlotRow>> legs = oneTimePlaceLegs(*page, 3, "en");
  ASSERT_EQ(legs.size(), 3u);
  EXPECT_EQ(legs[0], (OneTimeSlotRow{.city = "", .country = "Netherlands · Amsterdam", .flag = ""}));
  EXPECT_EQ(legs[1], (OneTimeSlotRow{.city = "Paris", .country = "France", .flag = "fr"}));
  EXPECT_FALSE(legs[2].has_value());
}

// A part payment must leave at least 1.00 to pay. A balance of 9.80 on a price of 10.00 would
// leave 0.20, so only 9.00 is applied. At a price of 0.90 no part payment can leave a dollar, so
// 0.50 applies nothing. A balance of 20.00 covers 10.50 in full, and the rule does not come into
// play.
TEST(ReferralBalanceTest, TheBalancePaysAllOrLeavesAtLeastOneDollar) {
  struct Case {
    double balance;
    std::string price;
    double applied;
  };
  const std::vector<Case> cases = {
      {12.34, "10.00", 10.00}, {5.00, "10.00", 5.00}, {20.00, "10.50", 10.50},
      {9.80, "10.00", 9.00},   {0.50, "0.90", 0.0},
  };
  for (const Case& c : cases) {
    DetachedPage page({.package = packageWith({plan("m1", c.price, 1)})});
    // The order must be a one-time one, since a renewing order is not eligible for the balance.
    page->_webRecurring = false;
    page->_referralBalance = c.balance;
    page->_useReferralBalance = true;
    EXPECT_TRUE(referralEligible(*page)) << c.price;
    EXPECT_NEAR(referralApplied(*page), c.applied, 1e-9) << c.balance << " of " << c.price;
  }
}

// Every page here has a balance of 50 against a price of 10.00, so a low balance is never the
// reason for the refusal.
TEST(ReferralBalanceTest, NothingIsAppliedToRenewalsOtherCurrenciesOrUnchosen) {
  DetachedPage renewing({.package = packageWith({plan("m1", "10.00", 1)})});
  renewing->_webRecurring = true;
  renewing->_referralBalance = 50;
  renewing->_useReferralBalance = true;
  EXPECT_FALSE(referralEligible(*renewing));
  EXPECT_EQ(referralApplied(*renewing), 0.0);

  DetachedPage euros({.package = packageWith({plan("m1", "10.00", 1, "month", "EUR")})});
  euros->_webRecurring = false;
  euros->_referralBalance = 50;
  euros->_useReferralBalance = true;
  EXPECT_FALSE(referralEligible(*euros));

  // _useReferralBalance is left as it was built: being eligible is not enough, the user has to
  // switch the balance on.
  DetachedPage unchosen({.package = packageWith({plan("m1", "10.00", 1)})});
  unchosen->_webRecurring = false;
  unchosen->_referralBalance = 50;
  EXPECT_EQ(referralApplied(*unchosen), 0.0);
}

// 3 locations at 4.50 each make 13.50, so the total follows the number of places and not the price
// of one.
TEST(ReferralBalanceTest, TheTotalCountsEveryOneTimePlace) {
  DetachedPage page({.package = packageWith({plan("m1", "4.50", 1)}), .locations = locations(3)});
  page->_webRecurring = false;
  EXPECT_NEAR(referralTotal(*page), 13.50, 1e-9);

  // In whole cents: 1.10 times 3 is exactly 3.30, which a balance that covers it pays whole.
  DetachedPage three({.package = packageWith({plan("m1", "1.10", 1)}), .locations = locations(3)});
  three->_webRecurring = false;
  three->_referralBalance = 10;
  three->_useReferralBalance = true;
  // The comparison is exact on purpose. In binary floating point 1.10 * 3 gives
  // 3.3000000000000003, so a total multiplied in doubles would fail here, and a balance could then
  // miss paying the whole sum by a hair.
  EXPECT_EQ(referralTotal(*three), 3.3);
  EXPECT_EQ(referralApplied(*three), referralTotal(*three)) << "the balance pays everything";
}

// The first check is the matching case: one-time, 3 months, same tier, kit unchanged. Each check
// after it changes one condition and must then start a new payment.
TEST(PendingInvoiceTest, OnlyTheUnchangedOneTimePaymentOfTheSameTierAndTermIsPaidAgain) {
  const VpnPackage package = packageWith({plan("m1", "5.00", 1), plan("m3", "13.50", 3)});
  // The selected plan is always m3, so a pending payment matches only when its term is 3 months.
  auto pageWith = [&](PendingPayment payment, bool kitUnchanged) {
    DetachedPage page({.package = package, .pendingPayment = std::move(payment), .kitUnchanged = kitUnchanged});
    page->_webRecurring = false;
    page->_selectedPricingId = "m3";
    return page;
  };
  EXPECT_TRUE(paysPendingInvoice(*pageWith({.termMonths = 3}, true)));
  EXPECT_FALSE(paysPendingInvoice(*pageWith({.termMonths = 3}, false)));
  EXPECT_FALSE(paysPendingInvoice(*pageWith({.termMonths = 1}, true)));
  EXPECT_FALSE(paysPendingInvoice(*pageWith({.termMonths = 3, .subscription = true}, true)));
  EXPECT_FALSE(paysPendingInvoice(*pageWith({.tier = "shared", .termMonths = 3}, true)));
  DetachedPage renewing = pageWith({.termMonths = 3}, true);
  renewing->_webRecurring = true;
  EXPECT_FALSE(paysPendingInvoice(*renewing));
  // An entry order is paid again whatever its mode.
  DetachedPage entry = pageWith({.exitServiceId = 77, .termMonths = 3, .subscription = true}, true);
  entry->_webRecurring = true;
  EXPECT_TRUE(paysPendingInvoice(*entry));
  EXPECT_TRUE(entryOrder(*entry));
}

// Builds 3 held slots from a single source, with the free count repeated in the total and in the
// source so that the two agree. The source's tier is "personal" even where a test uses the result
// as shared slots.
SubscriptionSlots slotsOf(const std::string& managedBy, int free) {
  SubscriptionSlots held;
  held.quantity = 3;
  held.available = free;
  held.sources.push_back({.vpnTier = "personal", .managedBy = managedBy, .recurringId = 9, .quantity = 3, .free = free});
  return held;
}

// What matters is who manages the slots: 1 free gateway slot is offered, while 2 free store slots
// are not.
TEST(FreeSlotOfferTest, ShownForGatewaySlotsButNotForStoreSlotsOrRenewingUpgrades) {
  DetachedPage page({.package = packageWith({plan("m1", "5.00", 1)}), .countryCode = "nl", .cityId = "ams"});
  page->_webRoute = true;
  page->_slots = slotsOf("gateway", 1);
  ASSERT_TRUE(freeSlotOfferSlots(*page).has_value());
  EXPECT_EQ(freeSlotOfferSlots(*page)->available, 1);

  page->_slots = slotsOf("google", 2);
  EXPECT_FALSE(freeSlotOfferSlots(*page).has_value());

  // An upgrade hides the offer only while the order renews. Switching to a one-time payment brings
  // it back with the upgrade still set.
  page->_slots = slotsOf("gateway", 1);
  page->_upgradeFromQuantity = 2;
  page->_webRecurring = true;
  EXPECT_FALSE(freeSlotOfferSlots(*page).has_value());
  page->_webRecurring = false;
  EXPECT_TRUE(freeSlotOfferSlots(*page).has_value());

  // An entry order gets no offer, although its slots are the same as those offered above.
  DetachedPage entry({.package = packageWith({plan("m1", "5.00", 1)}), .exitServiceId = 40});
  entry->_webRoute = true;
  entry->_slots = slotsOf("gateway", 1);
  EXPECT_FALSE(freeSlotOfferSlots(*entry).has_value());
}

// The shared tariff reads its own _sharedSlots. Both plans have a shared quote and the test
// selects neither, and the order is priced with m1, the one-month plan.
TEST(FreeSlotOfferTest, TheSharedOfferNeedsOneLocationAndASharedPlan) {
  DetachedPage page({.package = packageWith({plan("m1", "5.00", 1, "month", "USD", sharedQuote("2.00")),
                                             plan("m3", "13.50", 3, "month", "USD", sharedQuote("5.40"))}),
                     .countryCode = "nl"});
  page->_webRoute = true;
  page->_sharedTier = true;
  page->_sharedSlots = slotsOf("gateway", 2);
  EXPECT_TRUE(freeSlotOfferSlots(*page).has_value());
  ASSERT_TRUE(sharedSlotOrderPricing(*page).has_value());
  EXPECT_EQ(sharedSlotOrderPricing(*page)->id, "m1");

  // The slots are the same as before, but no plan has a shared quote, so there is nothing to price
  // the order with and the offer is withheld.
  DetachedPage noShared({.package = packageWith({plan("m1", "5.00", 1)}), .countryCode = "nl"});
  noShared->_webRoute = true;
  noShared->_sharedTier = true;
  noShared->_sharedSlots = slotsOf("gateway", 2);
  EXPECT_FALSE(freeSlotOfferSlots(*noShared).has_value());
}

}  // namespace
}  // namespace korvel::app
