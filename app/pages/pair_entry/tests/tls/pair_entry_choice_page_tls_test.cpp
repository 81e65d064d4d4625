// The paired entry choice page over the local HTTPS backend: which cards it shows and which
// kind it preselects, the prices and the pay button's label, the free entry ordered once per
// press with the page's one operation id and its refusals, and the paid entry handed to the
// subscription page. Screenshots in English and Arabic, narrow and wide.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "app/pages/pair_entry/order/pair_entry_order.h"
#include "app/pages/pair_entry/tests/tls/pair_entry_choice_world.h"
#include "app/pages/subscription/subscription_page.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/billing/trial_routes.h"

namespace korvel::app {
namespace {

using namespace pair_entry_testing;

// Carries neither a price nor an order. The limit of 25 differs from the 10 the card falls back
// to, so a description that shows 25 proves the backend's number was used.
json::Json freeOption() { return json::Json{{"kind", "free"}, {"available", true}, {"speed_limit_mbps", 25}}; }
// The order names a group but no region, so the city of a paid order has to come from the regions
// list. The currency is in lower case on purpose of the price checks, which expect "299 RUB". An
// unavailable one keeps its price and region, so a test can tell that the card leaves the price
// out.
json::Json personalOption(bool available = true) {
  return json::Json{{"kind", "personal"},
                    {"available", available},
                    {"unavailable_reason", available ? json::Json() : json::Json("no_ru_node")},
                    {"recommended", true},
                    {"price", {{"amount", "299"}, {"amount_minor", 29900}, {"currency", "rub"}}},
                    {"order", {{"pricing_id", "pe-personal-m1"}, {"group_id", "RU"}}},
                    {"term", 1},
                    {"period", "month"},
                    {"regions", json::Json::array({json::Json{{"region", "msk"}, {"name_ru", "Москва"}, {"name_en", "Moscow"}}})}};
}
// The reverse of the personal option: the order names a region but no group. The applied promo
// makes the price to pay (199) differ from the list price (399), and the term of 3 months
// exercises the plural period text.
json::Json sharedOption(bool available = true) {
  return json::Json{{"kind", "shared"},
                    {"available", available},
                    {"unavailable_reason", available ? json::Json() : json::Json("shared_no_seats")},
                    {"price", {{"amount", "399"}, {"amount_minor", 39900}, {"currency", "rub"}}},
                    {"promo", {{"applied", true}, {"code", "SPRING"}, {"price", {{"amount", "199"}, {"amount_minor", 19900}, {"currency", "rub"}}}}},
                    {"order", {{"pricing_id", "pe-shared-m3"}, {"region", "spb"}}},
                    {"term", 3},
                    {"period", "month"}};
}

class PairEntryChoicePageTlsTest : public PairEntryChoiceTlsTest {};

TEST_F(PairEntryChoicePageTlsTest, AFreeEntryIsOrderedOnceAndThePageClosesWithTrue) {
  // What the backend tells of the exit once the free entry is granted.
  entries().setEntryOptions("501", json::Json{{"enabled", true},
                                              {"current_entry", {{"kind", "free"}, {"state", "free_entry"}}},
                                              {"options", json::Json::array({freeOption()})}});
  // The default names a kind that is not offered, so the page has to settle on the free one by
  // itself. The button's free label below shows that it did.
  world().open(optionsOf({{"default_kind", "personal"}, {"options", json::Json::array({freeOption()})}}));
  ASSERT_TRUE(world().isOpen());
  EXPECT_TRUE(world().shows("pair-entry-option-free"));
  EXPECT_FALSE(world().shows("pair-entry-option-personal"));
  EXPECT_FALSE(world().shows("pair-entry-option-shared"));
  EXPECT_TRUE(world().showsText(world().tr("pe_free_activate")));
  EXPECT_TRUE(world().showsText(world().tr("pe_kind_free_desc", {{"mbps", "25"}})));
  EXPECT_TRUE(world().showsText(world().tr("pe_free_price")));
  EXPECT_FALSE(world().showsText(world().tr("pe_per_month"))) << "a free price has no period";

  const std::string operationId = world().page().operationId;
  // The whole string has to match: the prefix, at least sixteen digits, then one to ten more.
  // Anything before or after that fails.
  EXPECT_TRUE(std::regex_match(operationId, std::regex(R"(pe-\d{16,}-\d{1,10})"))) << operationId;

  // Two presses in a row: the first disables the button.
  world().tap("pair-entry-choice-pay");
  world().tap("pair-entry-choice-pay");
  // Holds whether or not the answer is already in, because a granted order leaves the flag set
  // until the page closes.
  EXPECT_TRUE(world().page().busy);
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
  // Stops the test here if the count is wrong, since the next check reads the first order.
  ASSERT_EQ(freeOrders().size(), 1u);
  // Compares the whole body, so any field sent besides the operation id fails too.
  EXPECT_EQ(freeOrders()[0], (json::Json{{"operation_id", operationId}}));
  EXPECT_EQ(std::any_cast<bool>(world().closed.value()), true);
  // The granted entry is read again before the page closes.
  EXPECT_EQ(server->requestCount("GET", "/services/501/entry-options"), 1u);
  // SetUp empties the watch, so options found here were stored during this test, by the read that
  // follows the grant.
  ASSERT_TRUE(PairEntryWatch::instance().optionsFor(501).has_value());
  EXPECT_EQ(PairEntryWatch::instance().optionsFor(501)->currentEntry->state, EntryState::freeEntry);
}

// Each case is one press on the same open page, so the cases also show that a refusal leaves the
// page ready for another try.
TEST_F(PairEntryChoicePageTlsTest, ARefusedFreeOrderSaysWhyAndTheNextPressIsTheSameOrder) {
  world().open(optionsOf({{"options", json::Json::array({freeOption()})}}));
  struct Case {
    const char* name;
    int status;
    json::Json body;
    std::string message;
  };
  // The code "kind_unavailable" brings a text for its reason, under status 200 as well as 409: a
  // known reason has its own text and an unknown one the generic text. Other refusals show the
  // general order error, even when the answer says "ok".
  const Case cases[] = {
      {"no shared seats", 200, json::Json{{"status", "ok"}, {"code", "kind_unavailable"}, {"reason", "shared_no_seats"}},
       world().tr("pe_unavail_shared_no_seats")},
      {"ok with another code is no grant", 200, json::Json{{"status", "ok"}, {"code", "entry_exists"}},
       world().tr("pe_order_error")},
      {"an unknown reason", 409, json::Json{{"status", "error"}, {"code", "kind_unavailable"}, {"reason", "moon_phase"}},
       world().tr("pe_unavail_generic")},
      {"a body that is no object", 502, json::Json::array({"busy"}), world().tr("pe_order_error")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be queued before the press, because the press sends the order that takes this answer.
    trials().queueEntryAnswer({c.status, c.body});
    // The backend keeps the orders of earlier cases, so each case checks for one more than before:
    // 1, 2, 3, then 4 in all.
    const std::size_t before = freeOrders().size();
    world().tap("pair-entry-choice-pay");
    // Works only because the previous case ended by clearing its message. With an old one still
    // shown, the wait could end before the new answer arrived.
    ASSERT_TRUE(world().settle([&] { return world().shows("pair-entry-choice-error"); }));
    EXPECT_TRUE(world().showsText(c.message)) << c.message;
    EXPECT_FALSE(world().page().busy) << "the button is enabled again";
    ASSERT_EQ(freeOrders().size(), before + 1);
    EXPECT_EQ(freeOrders().back()["operation_id"], world().page().operationId) << "the same operation id";
    // A tap on the (available) card clears the message.
    world().tap("pair-entry-option-free");
    // The free card was already the chosen one, so choosing the same kind again clears the message
    // too.
    EXPECT_FALSE(world().shows("pair-entry-choice-error"));
  }
  // None of the four refusals may close the page, since the opener would take a close for the end
  // of the choice.
  EXPECT_FALSE(world().closed.isReady());
}

TEST_F(PairEntryChoicePageTlsTest, ThePreselectionAndTheTapsFollowAvailability) {
  // The default is offered but unavailable, and two available kinds remain, so the check below
  // also shows that shared is preferred to free.
  world().open(optionsOf({{"default_kind", "personal"},
                          {"options", json::Json::array({personalOption(false), sharedOption(), freeOption()})}}));
  EXPECT_EQ(world().page()._kind, EntryKind::shared) << "an unavailable default gives way to shared";
  EXPECT_TRUE(world().shows("pair-entry-unavailable-personal"));
  EXPECT_TRUE(world().showsText(world().tr("pe_unavail_no_ru_node")));
  EXPECT_FALSE(world().shows("pair-entry-price-personal")) << "an unavailable card shows why, not a price";
  EXPECT_TRUE(world().shows("pair-entry-recommended"));

  // The applied promo: its price, the list price struck through, the code; the button pays it.
  EXPECT_TRUE(world().showsText("199 RUB"));
  // This key exists only while a promo is applied. The card then shows both amounts, 199 RUB to
  // pay and 399 RUB struck through.
  EXPECT_TRUE(world().shows("pair-entry-list-price-shared"));
  EXPECT_TRUE(world().showsText("399 RUB"));
  EXPECT_TRUE(world().showsText(world().tr("pe_promo_applied", {{"code", "SPRING"}})));
  EXPECT_TRUE(world().showsText(world().tr("pe_per_months", {{"months", "3"}})));
  // The button takes its amount from the same effective price as the card, so it has to say 199
  // and not 399.
  EXPECT_TRUE(world().showsText(world().tr("pe_pay_button", {{"price", "199 RUB"}})));

  // The view gives an unavailable card no tap handler, so this tap never reaches the state.
  world().tap("pair-entry-option-personal");
  EXPECT_EQ(world().page()._kind, EntryKind::shared) << "an unavailable card takes no tap";
  world().tap("pair-entry-option-free");
  EXPECT_EQ(world().page()._kind, EntryKind::free);
  // The label follows the chosen kind at once: the price of 199 RUB gives way to the activation
  // text.
  EXPECT_TRUE(world().showsText(world().tr("pe_free_activate")));
}

TEST_F(PairEntryChoicePageTlsTest, NothingAvailableLeavesTheButtonDisabled) {
  world().open(optionsOf({{"default_kind", "personal"},
                          {"options", json::Json::array({personalOption(false), sharedOption(false)})}}));
  // With nothing available the default stays chosen, so a chosen kind alone does not mean that it
  // can be paid for.
  EXPECT_EQ(world().page()._kind, EntryKind::personal);
  EXPECT_FALSE(world().page()._canPay());
  world().tap("pair-entry-choice-pay");
  // Gives an order or a page push started by mistake the time to show up. Without it the two
  // checks for absence below could pass too early.
  world().advance(std::chrono::milliseconds(500));
  EXPECT_EQ(find::byType<SubscriptionPage>().count(), 0u);
  EXPECT_TRUE(freeOrders().empty());
}

TEST_F(PairEntryChoicePageTlsTest, PricesAndPeriodsAreShownByTheOption) {
  // A term of 2 with a yearly period tells the two rules apart: the period decides the text, and
  // the term must not turn it into "2 months".
  const json::Json yearly{{"kind", "personal"}, {"available", true}, {"term", 2}, {"period", "year"},
                          {"price", {{"amount", "2990"}, {"amount_minor", 299000}, {"currency", "RUB"}}}};
  // Leaves out the period and has a term of 1, which would read as monthly if the price were not
  // free. It is a shared option, so being free depends on the amount and not on the kind.
  const json::Json zero{{"kind", "shared"}, {"available", true}, {"term", 1},
                        {"price", {{"amount", "0"}, {"amount_minor", 0}, {"currency", "RUB"}}}};
  world().open(optionsOf({{"options", json::Json::array({yearly, zero})}}));
  EXPECT_TRUE(world().showsText(world().tr("pe_per_year"))) << "a yearly price, whatever its term";
  EXPECT_FALSE(world().showsText(world().tr("pe_per_months", {{"months", "2"}})));
  EXPECT_TRUE(world().showsText(world().tr("pe_free_price"))) << "0 minor units is free";
  EXPECT_FALSE(world().showsText(world().tr("pe_per_month")));
}

TEST_F(PairEntryChoicePageTlsTest, APaidEntryGoesThroughTheSubscriptionPage) {
  // The entry on trial adds the line with its end date above the cards. Both paid kinds are
  // available, so the default stands.
  world().open(optionsOf({{"default_kind", "personal"},
                          {"current_entry", {{"state", "trial"}, {"trial", {{"until", "2030-03-01T10:00:00Z"}}}}},
                          {"options", json::Json::array({personalOption(), sharedOption()})}}));
  EXPECT_TRUE(world().shows("pair-entry-choice-trial"));
  // The world's look is English, so the region appears by its English name.
  EXPECT_TRUE(world().showsText(world().tr("pe_region", {{"region", "Moscow"}})));
  EXPECT_TRUE(world().showsText(world().tr("pe_pay_button", {{"price", "299 RUB"}})));

  world().tap("pair-entry-choice-pay");
  ASSERT_TRUE(world().settle([&] { return find::byType<SubscriptionPage>().count() > 0; }));
  const auto& props = world().tester().widget<SubscriptionPage>(find::byType<SubscriptionPage>()).props;
  EXPECT_EQ(props.exitServiceId, 501);
  // Comes from the group id of the option's order, not from the region.
  EXPECT_EQ(props.countryCode, "RU");
  EXPECT_EQ(props.cityId, "msk") << "no order region: the region of the first available";
  EXPECT_EQ(props.initialTermMonths, 1);
  EXPECT_FALSE(props.initialSharedTab);
  // The subscription page is handed the one price of the chosen option, not a list to choose from,
  // and the checks below read its first entry.
  ASSERT_EQ(props.package.pricing.size(), 1u);
  EXPECT_EQ(props.package.pricing[0].pricingId, "pe-personal-m1");
  EXPECT_EQ(props.package.pricing[0].price, "299");
  // The option says "rub"; the code is in upper case by the time it reaches the subscription page.
  EXPECT_EQ(props.package.pricing[0].currency, "RUB");

  // Closed without an order: the choice page stays.
  world().navigator().pop();
  ASSERT_TRUE(world().settle([&] { return find::byType<SubscriptionPage>().count() == 0; }));
  // A return without a result is no purchase, so the choice page has to stay open and let the same
  // button be pressed again, as happens next.
  EXPECT_FALSE(world().closed.isReady());
  // Closed with true: the choice page closes with true.
  world().tap("pair-entry-choice-pay");
  ASSERT_TRUE(world().settle([&] { return find::byType<SubscriptionPage>().count() > 0; }));
  // The result has to hold a bool, because the test reads the page's own result back as one.
  world().navigator().pop(std::any(true));
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
  EXPECT_EQ(std::any_cast<bool>(world().closed.value()), true);
}

TEST_F(PairEntryChoicePageTlsTest, AGrantThatArrivesAfterThePageClosedChangesNothing) {
  // Has to exist before the press. The log line it catches is how the test learns that the late
  // answer arrived, as the page is gone by then.
  log::ScopedLogCapture logs;
  // Holds back the first answer for 200 ms, so that the back button wins the race against the
  // grant.
  server->setFault("POST", "/services/501/entry-free", {.delay = std::chrono::milliseconds(200), .times = 1});
  world().open(optionsOf({{"options", json::Json::array({freeOption()})}}));
  world().tap("pair-entry-choice-pay");
  world().tap("pair-entry-choice-back");
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
  EXPECT_FALSE(world().closed.value().has_value()) << "closed by its back button";
  // Waiting for the grant comes before the checks for absence. Otherwise they would pass simply
  // because the answer was still on its way.
  ASSERT_TRUE(world().settle([&] { return logs.containsFragment("free entry order: granted"); }));
  // The condition is true from the start, so this only draws the settling frames and gives a wrong
  // reaction to the grant a chance to run.
  world().settle([] { return true; });
  EXPECT_EQ(freeOrders().size(), 1u);
  // A page still open reads the options once after a grant, as the first test shows, so a count of
  // zero means that the grant went no further.
  EXPECT_EQ(server->requestCount("GET", "/services/501/entry-options"), 0u) << "the late grant is dropped";
}

TEST_F(PairEntryChoicePageTlsTest, TheBackButtonClosesWithoutAResult) {
  world().open(optionsOf({{"options", json::Json::array({freeOption()})}}));
  world().tap("pair-entry-choice-back");
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
  // An empty result is what sets leaving the page apart from an entry obtained, which closes it
  // with true.
  EXPECT_FALSE(world().closed.value().has_value());
}

TEST_F(PairEntryChoicePageTlsTest, Screenshots) {
  // Offers all three kinds, a promo, a recommendation and a trial, so one picture covers most
  // parts of the page. The options are copied into each world, so one set serves all of them.
  const EntryOptions options =
      optionsOf({{"default_kind", "shared"},
                 {"current_entry", {{"state", "trial"}, {"trial", {{"until", "2030-03-01T10:00:00Z"}}}}},
                 {"options", json::Json::array({personalOption(), sharedOption(), freeOption()})}});
  // Two languages by two sizes make four pictures, each in a world of its own. Arabic is there for
  // the layout from right to left.
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    for (const ui::Size size : {kNarrow, kWide}) {
      PairEntryChoiceWorld& shown = useWorld(look, size);
      shown.open(options);
      ASSERT_TRUE(shown.isOpen());
      const std::filesystem::path png = shown.screenshot("pair_entry_choice");
      // An empty path passes, as no picture was written then; a path that is given has to exist.
      EXPECT_TRUE(png.empty() || std::filesystem::exists(png)) << png;
    }
  }
}

// The package the subscription page sells: named by the chosen region (else the first one,
// else Russia), placed by the order's group and region, priced at the list price.
TEST(PairEntryOrderTest, ThePackageIsNamedAndPlacedByTheOptionAndRegion) {
  // Takes the parsed option without checking it, so the fields passed in have to form a valid one.
  const auto option = [](json::Json fields) { return *EntryOption::fromJson(fields); };
  // Both regions are unavailable, which separates two rules: the card names no region, while the
  // package still takes its name from the list.
  const json::Json regions = json::Json::array(
      {json::Json{{"region", "msk"}, {"name_ru", "Москва"}, {"name_en", "Moscow"}, {"available", false}},
       json::Json{{"region", "spb"}, {"name_ru", "Петербург"}, {"name_en", "Saint Petersburg"}, {"available", false}}});
  // The list price (999) and the promo price (499) differ, and the order has only a pricing id, so
  // the group and the region have to come from elsewhere.
  const EntryOption unavailableRegions = option({{"kind", "personal"}, {"regions", regions}, {"term", 6}, {"period", "month"},
                                                 {"price", {{"amount", "999"}, {"currency", "rub"}}},
                                                 {"promo", {{"applied", true}, {"code", "AUTUMN"}, {"price", {{"amount", "499"}}}}},
                                                 {"order", {{"pricing_id", "p6"}}}});
  EXPECT_FALSE(unavailableRegions.firstAvailableRegion()) << "no region line on the card";
  VpnPackage byFirst = pairEntryPackage(unavailableRegions, std::nullopt);
  // No group in the order, so the country code stands in for it.
  EXPECT_EQ(byFirst.id, "RU");
  EXPECT_EQ(byFirst.names, (std::vector<VpnNameModel>{{"ru", "Москва"}, {"en", "Moscow"}}));
  EXPECT_EQ(byFirst.rawCityId, "msk");
  ASSERT_EQ(byFirst.pricing.size(), 1u);
  EXPECT_EQ(byFirst.pricing[0].price, "999") << "the list price, not the promo's";
  EXPECT_EQ(byFirst.pricing[0].term, "6");
  EXPECT_EQ(byFirst.pricing[0].pricingId, "p6");
  // The region asked for is used although it is unavailable. The names are in the order Russian,
  // English, so index 1 is the English one.
  EXPECT_EQ(pairEntryPackage(unavailableRegions, std::string("spb")).names[1].name, "Saint Petersburg");

  // Has no regions and no price, so each part of the package that needs them has to fall back.
  const EntryOption bare = option({{"kind", "shared"}, {"order", {{"pricing_id", "s1"}, {"group_id", "RU-S"}, {"region", "kzn"}}}});
  const VpnPackage russia = pairEntryPackage(bare, std::string("msk"));
  EXPECT_EQ(russia.id, "RU-S");
  EXPECT_EQ(russia.names, (std::vector<VpnNameModel>{{"ru", "Россия"}, {"en", "Russia"}}));
  EXPECT_EQ(russia.cityNames, russia.names);
  EXPECT_EQ(russia.rawCityId, "kzn") << "the order's region first";
  // A missing price becomes an empty text, not a zero that could be read as free.
  EXPECT_EQ(russia.pricing[0].price, "");
  EXPECT_EQ(russia.ready, 1);

  EntryOptions options;
  options.exitServiceId = 501;
  const SubscriptionPageProps shared = pairEntryOrderProps(options, bare, std::string("msk"));
  EXPECT_TRUE(shared.initialSharedTab);
  EXPECT_EQ(shared.cityId, "kzn");
  EXPECT_EQ(shared.countryCode, "RU-S");
  EXPECT_EQ(shared.exitServiceId, 501);
  EXPECT_FALSE(shared.promoCode);
  const SubscriptionPageProps personal = pairEntryOrderProps(options, unavailableRegions, std::string("spb"));
  EXPECT_FALSE(personal.initialSharedTab);
  EXPECT_EQ(personal.cityId, "spb") << "no order region: the region given";
  // The promo travels as a code beside the package, whose price stays at the list's 999. The
  // discount is therefore not already taken off in the price handed over.
  EXPECT_EQ(personal.promoCode, "AUTUMN");
  EXPECT_EQ(personal.initialTermMonths, 6);
}

}  // namespace
}  // namespace korvel::app
