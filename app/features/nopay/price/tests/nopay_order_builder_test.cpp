/*
 * Turns carried-over routes and user-named places into order plans against a small catalogue, and
 * checks the country-code helpers beside them. The fixture builds Germany and Russia afresh on a
 * call, and the location helpers make exits and entries that point into it by package id. Case
 * tables pair an input with the plan expected; a case without a package id expects no plan. The
 * pair tests compare the nested exit plan with a single order built for the same exit, so a change
 * to one path shows up in the other.
 */
#include "app/features/nopay/price/nopay_order_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/price/nopay_country_codes.h"

namespace korvel::app {
namespace {

// Everything but the price is fixed, so two results differ just when their price texts differ.
Pricing monthly(std::string price) {
  return {.id = "1", .price = std::move(price), .currency = "USD", .term = "1", .period = "month", .pricingId = "p"};
}

// A package with `priced` false keeps an empty pricing list, which the tests use for a city that
// exists but can't be ordered. `names` repeats the city names, and `cityId` goes into the raw id
// that `cityId()` is later read from.
VpnPackage package(std::string id, std::string cityId, std::vector<VpnNameModel> cityNames, bool priced = true) {
  VpnPackage p;
  p.id = std::move(id);
  p.rawCityId = std::move(cityId);
  p.cityNames = std::move(cityNames);
  p.names = p.cityNames;
  // front() on an empty vector is undefined, so a nameless package gets an empty location.
  p.location = p.cityNames.empty() ? "" : p.cityNames.front().name;
  p.ready = 5;
  if (priced) p.pricing = {monthly("4.99")};
  return p;
}

// Germany with two priced cities (Berlin its default) and an unpriced one, Russia with one.
std::vector<VpnCountry> catalogue() {
  // The default package is second in the list, so an answer of 32 can't come from simply taking
  // the first one. The flag is lower case here and upper case for Russia, while plans are expected
  // to say "DE" and "RU".
  VpnCountry de{.id = "3", .flag = "de", .defaultPackageId = "32"};
  // "Berlin 2" carries a number on purpose of the name tests: a replacement city is expected to
  // show as "Berlin". Munich has neither a price nor a Russian name.
  de.packages = {package("31", "frankfurt", {{"en", "Frankfurt"}, {"ru", "Франкфурт"}}),
                 package("32", "berlin", {{"en", "Berlin 2"}, {"ru", "Берлин 2"}}),
                 package("33", "munich", {{"en", "Munich"}}, false)};
  // Russia has no default package id.
  VpnCountry ru{.id = "7", .flag = "RU"};
  ru.packages = {package("70", "moscow", {{"en", "Moscow"}, {"ru", "Москва"}})};
  return {de, ru};
}

// The country and names stay German whichever package is passed. exitAt(70, "", "") is therefore a
// location whose texts say Germany while its package lies in Russia, which shows which source each
// plan field is taken from.
CarryoverLocation exitAt(std::optional<std::int64_t> packageId, std::string groupId = "3", std::string cityId = "frankfurt") {
  return {.role = "exit", .groupId = std::move(groupId), .cityId = std::move(cityId), .packageId = packageId,
          .country = "de", .countryName = "Germany", .cityName = "Frankfurt"};
}

// The group id is empty, so a plan for package 70 has to find "7" through the catalogue country
// that holds it.
CarryoverLocation entryAt(std::optional<std::int64_t> packageId, std::string cityId = "moscow") {
  return {.role = "entry", .groupId = "", .cityId = std::move(cityId), .packageId = packageId, .country = "RU",
          .cityName = "Moscow"};
}

TEST(NopayCountryCodesTest, RealTwoLetterCodesOnly) {
  struct Case {
    std::optional<std::string_view> text;
    bool valid;
  };
  // Case and outer blanks don't matter, but two letters aren't enough: "ZZ" and "xx" are refused
  // like "D1".
  const std::vector<Case> cases = {{"DE", true},  {" de ", true}, {"ru", true},  {"ZZ", false}, {"xx", false},
                                   {"D1", false}, {"DEU", false}, {"", false},   {std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.value_or("<none>")));
    EXPECT_EQ(nopayIsoCountry(c.text), c.valid);
  }
  // The result is a cleaned copy: " ru " becomes "RU" and `on` is kept. A code that fails the
  // check gives no setting at all.
  EXPECT_EQ(nopayValidDirect(CarryoverDirect{.country = " ru ", .on = true}), (CarryoverDirect{.country = "RU", .on = true}));
  EXPECT_FALSE(nopayValidDirect(CarryoverDirect{.country = "ZZ", .on = true}));
  EXPECT_FALSE(nopayValidDirect(std::nullopt));
  // The first usable code wins, in upper case. "XX" is no country, so " ru " is taken as "RU";
  // with "" and "Russia" neither passes and the seed is empty.
  EXPECT_EQ(nopayCheckoutCountrySeed(" de", "RU"), "DE");
  EXPECT_EQ(nopayCheckoutCountrySeed("XX", " ru "), "RU");
  EXPECT_EQ(nopayCheckoutCountrySeed("", "Russia"), "");
}

TEST(NopayOrderBuilderTest, SingleOrderFromTheCarryoverAndCatalogue) {
  struct Case {
    const char* name;
    Carryover carried;
    // None means that no plan is expected, and the two ids after it are then not compared.
    std::optional<std::string> packageId;
    std::string groupId;
    std::string cityId;
  };
  // The exit-only choice is merged field by field, not taken whole. With just group "9" set, the
  // package 31 and city "frankfurt" still come from the exit. When ids are empty on the exit too,
  // they follow from the package: 70 lies in country "7" and its city id is "moscow". The package
  // itself has no such fallback, so an id that is absent or unknown to the catalogue yields no
  // plan.
  const std::vector<Case> cases = {
      {"the exit's package and ids", {.locations = {exitAt(31)}}, "31", "3", "frankfurt"},
      {"exit-only choice first",
       {.locations = {exitAt(31)}, .exitOnly = CarryoverExitOnly{.groupId = "3", .cityId = "berlin", .packageId = 32}},
       "32", "3", "berlin"},
      {"exit-only without a package: the exit's",
       {.locations = {exitAt(31)}, .exitOnly = CarryoverExitOnly{.groupId = "9"}}, "31", "9", "frankfurt"},
      {"empty exit-only group id: the exit's",
       {.locations = {exitAt(31, "5")}, .exitOnly = CarryoverExitOnly{.packageId = 31}}, "31", "5", "frankfurt"},
      {"both group ids empty: the catalogue country's, city from the package",
       {.locations = {exitAt(70, "", "")}}, "70", "7", "moscow"},
      {"package not in the catalogue", {.locations = {exitAt(99)}}, std::nullopt, "", ""},
      {"no package id", {.locations = {exitAt(std::nullopt)}}, std::nullopt, "", ""},
      {"no exit at all", {.locations = {entryAt(70)}}, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NopayOrderPlan> plan = buildNopayOrder(c.carried, catalogue());
    // ASSERT leaves the test on a mismatch, so past the `continue` both the plan and the expected
    // id are known to be there to dereference.
    ASSERT_EQ(plan.has_value(), c.packageId.has_value());
    if (!plan) continue;
    EXPECT_FALSE(plan->pair);
    EXPECT_EQ(plan->package.id, *c.packageId);
    EXPECT_EQ(plan->groupId, c.groupId);
    EXPECT_EQ(plan->cityId, c.cityId);
    EXPECT_EQ(plan->quantity, 1);
    // A single order has no list of locations and no nested exit plan, besides the cleared flag.
    EXPECT_TRUE(plan->locations.empty());
    EXPECT_FALSE(plan->exitOnly);
    EXPECT_FALSE(plan->cityReplaced);
  }
  const std::optional<NopayOrderPlan> named = buildNopayOrder({.locations = {exitAt(31)}}, catalogue());
  EXPECT_EQ(named->country, "DE");
  EXPECT_EQ(named->countryName, "Germany");
  EXPECT_EQ(named->cityName, "Frankfurt");
  // With the location's own country emptied, the code has to come from the flag of the country
  // holding package 70.
  CarryoverLocation unnamed = exitAt(70, "", "");
  unnamed.country = "";
  EXPECT_EQ(buildNopayOrder({.locations = {unnamed}}, catalogue())->country, "RU") << "the catalogue's flag";
}

TEST(NopayOrderBuilderTest, PairOrderOnlyWithAPlacedEntry) {
  // The direct country has a leading blank and lower case, so an expected "RU" shows that it is
  // cleaned on the way into the plan.
  const Carryover pair{.mode = "pair",
                       .quantity = 2,
                       .locations = {entryAt(70), exitAt(31)},
                       .direct = CarryoverDirect{.country = " ru", .on = true}};
  const std::optional<NopayOrderPlan> plan = buildNopayOrder(pair, catalogue());
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->pair);
  EXPECT_EQ(plan->quantity, 2);
  EXPECT_EQ(plan->package.id, "70") << "the entry's package is ordered first";
  EXPECT_EQ(plan->groupId, "7") << "the entry's empty group id: its catalogue country";
  // Entry first, then exit, as city id and group id. The entry's "7" is looked up, the exit's "3"
  // is its own.
  EXPECT_EQ(plan->locations, (std::vector<NopayOrderLocation>{{"moscow", "7"}, {"frankfurt", "3"}}));
  // The package and group are the entry's, yet the country still describes the exit.
  EXPECT_EQ(plan->country, "DE");
  EXPECT_EQ(plan->entryCityName, "Moscow");
  EXPECT_EQ(plan->direct, (CarryoverDirect{.country = "RU", .on = true}));
  ASSERT_TRUE(plan->exitOnly);
  // The direct setting is passed here as well because the plan carries it; without it the two
  // plans wouldn't be built from the same input.
  EXPECT_EQ(*plan->exitOnly, *buildNopayOrder({.locations = {exitAt(31)}, .direct = pair.direct}, catalogue()));

  struct Case {
    const char* name;
    Carryover carried;
  };
  // A pair that can't be placed falls back to the exit alone, package 31, instead of to no plan.
  // In the last case the entry is usable and the mode alone decides.
  const std::vector<Case> singles = {
      {"entry without a city id", {.mode = "pair", .locations = {entryAt(70, ""), exitAt(31)}}},
      {"entry package not in the catalogue", {.mode = "pair", .locations = {entryAt(99), exitAt(31)}}},
      {"mode single", {.mode = "single", .locations = {entryAt(70), exitAt(31)}}},
  };
  for (const Case& c : singles) {
    SCOPED_TRACE(c.name);
    const std::optional<NopayOrderPlan> single = buildNopayOrder(c.carried, catalogue());
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->pair);
    EXPECT_EQ(single->package.id, "31");
  }
}

TEST(NopayOrderBuilderTest, WithoutCatalogueASyntheticPackagePricedByTheHint) {
  // The blanks around the ids must be gone in the plan, which expects "3" and "frankfurt".
  const Carryover single{.locations = {exitAt(42, " 3 ", " frankfurt ")}};
  const auto inputs = [](std::string one, std::string currency = "eur") {
    return NopayPriceInputs{.hint = PriceHint{.route = NopayPriceRoute::gateway, .currency = currency, .one = one}};
  };
  // "inf" and "nan" are here because common number parsers accept those words, so a check that
  // merely asks whether the text parses would let them through.
  for (const char* one : {"0", "-1", "ten", "inf", "nan", "", "  "}) {
    SCOPED_TRACE(one);
    EXPECT_FALSE(buildNopayOrderFromCarryoverWithoutCatalog(single, std::nullopt, inputs(one)));
  }
  EXPECT_FALSE(buildNopayOrderFromCarryoverWithoutCatalog(single, std::nullopt, std::nullopt));
  // An empty group id ends it here: there is no catalogue to look the country up in.
  EXPECT_FALSE(buildNopayOrderFromCarryoverWithoutCatalog({.locations = {exitAt(42, "", "fra")}}, std::nullopt,
                                                          inputs("4.99")));

  const std::optional<NopayOrderPlan> plan =
      buildNopayOrderFromCarryoverWithoutCatalog(single, CarryoverDirect{.country = "ru", .on = false}, inputs(" 4.99 "));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->groupId, "3");
  EXPECT_EQ(plan->cityId, "frankfurt");
  EXPECT_EQ(plan->package.id, "42");
  EXPECT_EQ(plan->package.cityId(), "frankfurt");
  EXPECT_EQ(plan->package.names, (std::vector<VpnNameModel>{{"en", "Frankfurt"}}));
  EXPECT_EQ(plan->package.location, "Frankfurt");
  ASSERT_EQ(plan->package.pricing.size(), 1u);
  // The hint's " 4.99 " is trimmed and "eur" put in upper case. The pricing id contains the
  // package id, 42.
  EXPECT_EQ(plan->package.pricing[0], (Pricing{.id = "1", .price = "4.99", .currency = "EUR", .term = "1",
                                               .period = "month", .pricingId = "nopay_synth_42_1"}));
  EXPECT_EQ(plan->direct, (CarryoverDirect{.country = "RU", .on = false})) << "the tested setting as fallback";

  // A hint may say "store" where a currency code belongs. That word, in any case and with blanks,
  // and an empty text give USD.
  for (const char* currency : {"store", "STORE", " Store ", ""}) {
    SCOPED_TRACE(currency);
    EXPECT_EQ(buildNopayOrderFromCarryoverWithoutCatalog(single, std::nullopt, inputs("4.99", currency))
                  ->package.pricing[0]
                  .currency,
              "USD");
  }

  CarryoverLocation entry = entryAt(77);
  // Given explicitly, since the helper's empty group id can't be filled from a catalogue in this
  // test.
  entry.groupId = " 7 ";
  entry.cityName = "";
  const std::optional<NopayOrderPlan> pair = buildNopayOrderFromCarryoverWithoutCatalog(
      {.mode = "pair", .locations = {entry, exitAt(42)}}, std::nullopt, inputs("4.99"));
  ASSERT_TRUE(pair);
  EXPECT_TRUE(pair->pair);
  EXPECT_EQ(pair->package.id, "77");
  EXPECT_EQ(pair->package.names, (std::vector<VpnNameModel>{{"en", "moscow"}})) << "the city id names a nameless city";
  EXPECT_EQ(pair->package.pricing[0].price, "4.99") << "the entry is priced as one service too";
  EXPECT_EQ(pair->locations, (std::vector<NopayOrderLocation>{{"moscow", "7"}, {"frankfurt", "3"}}));
  ASSERT_TRUE(pair->exitOnly);
  EXPECT_EQ(pair->exitOnly->package.id, "42");
}

TEST(NopayOrderBuilderTest, FromTheExitPlace) {
  struct Case {
    const char* name;
    std::string city;
    std::string country;
    std::optional<std::string> packageId;
    bool replaced;
    std::string cityName;
  };
  // A match keeps the city text as asked, even "Frankfurt-2"; a replacement shows the catalogue's
  // name, "Berlin 2" without its number. Berlin is also the default, so package 32 alone doesn't
  // tell a match from a fallback: `replaced` does. Asking for no city takes the default too, but
  // counts as no replacement and leaves the name empty.
  const std::vector<Case> cases = {
      {"numbered variant of a city id", "Frankfurt-2", "de", "31", false, "Frankfurt-2"},
      {"display name without its number", "berlin", " DE ", "32", false, "berlin"},
      {"another language's name", "Франкфурт", "DE", "31", false, "Франкфурт"},
      {"city the country lacks: the default package", "Hamburg", "DE", "32", true, "Berlin"},
      {"unpriced city: the default package", "Munich", "DE", "32", true, "Berlin"},
      {"no city asked", "", "DE", "32", false, ""},
      {"country not in the catalogue", "Paris", "FR", std::nullopt, false, ""},
      {"no real code", "Paris", "ZZ", std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NopayOrderPlan> plan =
        buildNopayOrderFromExit(catalogue(), c.city, c.country, "Germany", "en", CarryoverDirect{.country = "ru"});
    ASSERT_EQ(plan.has_value(), c.packageId.has_value());
    if (!plan) continue;
    EXPECT_EQ(plan->package.id, *c.packageId);
    EXPECT_EQ(plan->cityReplaced, c.replaced);
    EXPECT_EQ(plan->cityName, c.cityName);
    EXPECT_EQ(plan->country, "DE");
    EXPECT_EQ(plan->groupId, "3");
    // The id follows the chosen package, not the text asked for: "Hamburg" ends up with "berlin".
    EXPECT_EQ(plan->cityId, plan->package.cityId());
    EXPECT_EQ(plan->direct, (CarryoverDirect{.country = "RU", .on = false}));
  }
  EXPECT_EQ(buildNopayOrderFromExit(catalogue(), "Hamburg", "DE", "Германия", "ru")->cityName, "Берлин")
      << "the replacement city in the asked language, without its number";

  std::vector<VpnCountry> unpriced = catalogue();
  // Works on a copy, as catalogue() returns by value. With no priced package left, even the
  // country's default can't be ordered.
  for (VpnPackage& p : unpriced[0].packages) p.pricing.clear();
  EXPECT_FALSE(buildNopayOrderFromExit(unpriced, "Berlin", "DE", "", "en"));
}

TEST(NopayOrderBuilderTest, PairFromPlaces) {
  // "Hamburg" isn't in the catalogue, so this exit already has its city replaced by Berlin, and
  // the pair has to carry that mark on.
  const NopayOrderPlan exit = *buildNopayOrderFromExit(catalogue(), "Hamburg", "DE", "Germany", "en",
                                                       CarryoverDirect{.country = "RU", .on = true});
  const NopayOrderPlan pair = buildNopayPairFromPlaces(catalogue(), "Moscow", "ru", "Russia", exit, "en");
  EXPECT_TRUE(pair.pair);
  EXPECT_EQ(pair.package.id, "70");
  EXPECT_EQ(pair.locations, (std::vector<NopayOrderLocation>{{"moscow", "7"}, {"berlin", "3"}}));
  EXPECT_EQ(pair.quantity, 2);
  EXPECT_EQ(pair.entryCityName, "Moscow");
  EXPECT_EQ(pair.cityName, "Berlin");
  EXPECT_EQ(pair.direct, exit.direct);
  EXPECT_TRUE(pair.cityReplaced) << "the exit's city was replaced";
  ASSERT_TRUE(pair.exitOnly);
  EXPECT_EQ(*pair.exitOnly, exit);

  // The function returns a plan, not an optional: when the entry place can't be found, the answer
  // is the exit's plan unchanged, here still a single order.
  EXPECT_EQ(buildNopayPairFromPlaces(catalogue(), "Paris", "FR", "France", exit, "en"), exit);
  EXPECT_EQ(buildNopayPairFromPlaces(catalogue(), "Moscow", "XX", "", exit, "en"), exit);
}

TEST(NopayOrderPlanTest, WithPackagePricingChangesOnlyThePricing) {
  const NopayOrderPlan plan = *buildNopayOrder({.mode = "pair", .locations = {entryAt(70), exitAt(31)}}, catalogue());
  const std::vector<Pricing> fresh = {monthly("3.99"), monthly("29.99")};
  const NopayOrderPlan priced = plan.withPackagePricing(fresh);
  EXPECT_EQ(priced.package.pricing, fresh);
  // Comparing with a copy that differs in the pricing alone catches a change to any other compared
  // field.
  NopayOrderPlan expected = plan;
  expected.package.pricing = fresh;
  EXPECT_EQ(priced, expected);
  // The fresh prices go to the ordered package, the entry's 70; the exit's nested plan keeps its
  // own.
  EXPECT_EQ(priced.exitOnly, plan.exitOnly) << "the exit's plan is the same object";
}

}  // namespace
}  // namespace korvel::app
