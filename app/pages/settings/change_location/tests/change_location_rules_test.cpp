// The change-location page's own rules on its state: the text of a refused move, the first
// orderable location, the catalogue lookups, the route plan's picks and the unchanged kit of
// a restored order.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/pages/settings/change_location/tests/tls/change_location_world.h"

namespace korvel::app {
namespace {

using namespace change_location_testing;

// value() makes a malformed test country fail loudly here instead of giving a half-filled one.
VpnCountry countryOf(const json::Json& json) { return VpnCountry::fromJson(json).value(); }

std::vector<VpnCountry> countriesOf(const json::Json& list) {
  std::vector<VpnCountry> out;
  for (const json::Json& c : list) out.push_back(countryOf(c));
  return out;
}

TEST(ChangeLocationRulesTest, ARefusedMoveIsShownByItsCodeOrItsTrimmedMessage) {
  const toolkit::l10n::Localizations texts = toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"));
  // The code is looked at before the message: "location_price_higher" hides whatever the text
  // says, while the unknown code "other" leaves the message to be shown, trimmed. The known
  // backend messages are matched with their case, so "Pricing period mismatch ..." becomes the
  // no-same-term text but "pricing period mismatch" is shown as it came. A message of blanks
  // counts as none. The localizations hold no texts, so the keys themselves are expected.
  struct Case {
    std::optional<std::string> message;
    std::optional<std::string> code;
    std::string shown;
  } cases[] = {
      {"Anything at all", "location_price_higher", "change_location_price_higher"},
      {std::nullopt, std::nullopt, "unexpected_error"},
      {"   ", std::nullopt, "unexpected_error"},
      {"  Pricing period mismatch for 12 months", std::nullopt, "change_location_no_same_term"},
      {"No package in group de", std::nullopt, "change_location_no_same_term"},
      {"No matching pricing found", std::nullopt, "change_location_no_same_term"},
      {"Pricing currency mismatch", std::nullopt, "change_location_no_same_term"},
      {"pricing period mismatch", std::nullopt, "pricing period mismatch"},
      {"  Server busy \n", "other", "Server busy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeLocationPage::moveFailureText(texts, c.message, c.code), c.shown) << c.message.value_or("none");
  }
}

TEST(ChangeLocationRulesTest, TheFirstOrderableLocationPrefersARecommendedCountryListedLater) {
  json::Json unpriced = package("400", "osl", "Oslo", "osl-1");
  // With its pricing emptied, Oslo is still listed but cannot be ordered, so Norway stands first
  // without an orderable city.
  unpriced["pricing"] = json::Json::array();
  const std::vector<VpnCountry> countries = countriesOf(json::Json::array(
      {country("no", "NO", "Norway", json::Json::array({unpriced})),
       country("nl", "NL", "Netherlands", json::Json::array({package("301", "ams", "Amsterdam", "ams-1")})),
       country("de", "DE", "Germany", json::Json::array({package("303", "ber", "Berlin", "ber-1")}), true)}));
  // Germany is last of the three, yet its recommendation puts it ahead of Amsterdam, which is
  // orderable and listed earlier.
  std::optional<LocationPair> first = ChangeLocationPage::firstOrderableLocation(countries);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->city.id, "ber");

  // Leaves out Germany, the only recommended country, so the list order decides: Norway is passed
  // over and the Netherlands gives "ams".
  std::vector<VpnCountry> plain(countries.begin(), countries.begin() + 2);
  first = ChangeLocationPage::firstOrderableLocation(plain);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->city.id, "ams") << "the first country that has an orderable city";
  EXPECT_FALSE(ChangeLocationPage::firstOrderableLocation({countries.front()}));
}

// Works on a bare state that is never mounted as a page, with its catalogue filled in by hand. The
// tests rely on the catalogue's order: the Netherlands, Germany, France.
class ChangeLocationStateRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { page->countries = countriesOf(catalogue()); }
  // Refers into the page's own list, so the reference holds only until countries is assigned
  // again.
  const VpnCountry& germany() { return page->countries[1]; }
  const VpnCountry& france() { return page->countries[2]; }
  VpnCity city(const VpnCountry& c, const std::string& id) {
    for (const VpnCity& each : c.cities()) {
      if (each.id == id) return each;
    }
    // An unknown id marks the test failed but lets it run on with an empty city.
    ADD_FAILURE() << "no city " << id;
    return {};
  }
  std::vector<std::string> pickedCities() {
    std::vector<std::string> ids;
    for (const LocationPair& pick : page->picks) ids.push_back(pick.city.id);
    return ids;
  }

  std::shared_ptr<ChangeLocationState> page = std::make_shared<ChangeLocationState>();
};

TEST_F(ChangeLocationStateRulesTest, FindCityWalksTheCountriesAndMatchesCityOrPackage) {
  // An empty country id puts no limit on the walk, so package 302 is found in Germany.
  EXPECT_EQ(page->findCity("", {.packageId = "302"})->city.id, "fra") << "any country carries it";
  EXPECT_FALSE(page->findCity("xx", {.packageId = "302"})) << "a country id no country has";
  // The two ids are alternatives and neither takes precedence: Frankfurt carries package 302 and
  // comes before Berlin in the walk, so it wins although "ber" was asked for too.
  EXPECT_EQ(page->findCity("de", {.cityId = "ber", .packageId = "302"})->city.id, "fra")
      << "the first city of the walk that matches either";
  // Berlin exists, but a given country id confines the search to that country.
  EXPECT_FALSE(page->findCity("nl", {.cityId = "ber"}));
  EXPECT_EQ(page->exitByPackage("304")->country.id, "fr");
  EXPECT_FALSE(page->exitByPackage("999"));
}

TEST_F(ChangeLocationStateRulesTest, TheHomeCountryIsTheClientsOrRussia) {
  // A copy, so changing its flags leaves the catalogue as it was.
  VpnCountry c = france();
  EXPECT_FALSE(ChangeLocationState::isHomeCountry(c));
  c.clientCountry = true;
  EXPECT_TRUE(ChangeLocationState::isHomeCountry(c));
  c.clientCountry = false;
  // With clientCountry off again, only the flag can decide, and the spaces around it must not
  // matter.
  c.flag = " RU ";
  EXPECT_TRUE(ChangeLocationState::isHomeCountry(c));
}

TEST_F(ChangeLocationStateRulesTest, AChoiceInARoutePlanReplacesOrAppendsThePick) {
  page->plan = RoutePlan{.homeDirect = true};
  page->picks = {{city(germany(), "fra"), germany()}, {city(france(), "par"), france()}};
  // The highlight stands on Paris, so the first choice below shows that a pick of the same country
  // is replaced even when another one is highlighted.
  page->pickIndex = 1;

  // The same country: its pick is replaced and highlighted.
  page->onPick(germany(), city(germany(), "ber"));
  EXPECT_EQ(pickedCities(), (std::vector<std::string>{"ber", "par"}));
  EXPECT_EQ(page->pickIndex, 0);
  EXPECT_EQ(page->selectedCity->id, "ber");
  EXPECT_TRUE(page->userChose);

  // Another country replaces the highlighted pick ...
  const VpnCountry netherlands = page->countries[0];
  // The highlight is on index 0 after the last choice, so Berlin gives way to Amsterdam and Paris
  // keeps its place.
  page->onPick(netherlands, city(netherlands, "ams"));
  EXPECT_EQ(pickedCities(), (std::vector<std::string>{"ams", "par"}));
  // ... unless adding is on, when it is appended and highlighted.
  page->addingPick = true;
  page->onPick(germany(), city(germany(), "fra"));
  EXPECT_EQ(pickedCities(), (std::vector<std::string>{"ams", "par", "fra"}));
  EXPECT_EQ(page->pickIndex, 2);
  // Adding lasts for one choice; the next one replaces or highlights again.
  EXPECT_FALSE(page->addingPick);
  // A city already picked is only highlighted.
  page->onPick(france(), city(france(), "par"));
  EXPECT_EQ(pickedCities(), (std::vector<std::string>{"ams", "par", "fra"}));
  EXPECT_EQ(page->pickIndex, 1);
}

TEST_F(ChangeLocationStateRulesTest, AChoiceAbandonsTheRunningActionAndClearsBusyAndError) {
  const PageToken running = page->newActionToken();
  page->busy = true;
  page->error = "old";
  page->onPick(france(), city(france(), "par"));
  // Tokens are compared by pointer, so any other value here makes the running action stop at its
  // next check.
  EXPECT_NE(page->actionToken, running);
  EXPECT_FALSE(page->busy);
  EXPECT_FALSE(page->error);
  EXPECT_TRUE(page->picks.empty()) << "no route plan: the choice is selected";
  EXPECT_EQ(page->selectedCity->id, "par");
}

TEST_F(ChangeLocationStateRulesTest, TheKitIsUnchangedOnlyForThePendingCitiesInTheirOrder) {
  EXPECT_FALSE(page->kitUnchanged()) << "no pending order";
  page->pendingCityIds = std::vector<std::string>{"fra", "par"};
  // With a plan the picks are compared with the pending cities; without one, further down, the
  // selected city is compared as a list of one.
  page->plan = RoutePlan{};
  page->picks = {{city(germany(), "fra"), germany()}, {city(france(), "par"), france()}};
  EXPECT_TRUE(page->kitUnchanged());
  // The same two cities as par, fra instead of fra, par already count as a changed kit.
  std::swap(page->picks[0], page->picks[1]);
  EXPECT_FALSE(page->kitUnchanged());
  page->plan.reset();
  page->picks.clear();
  page->pendingCityIds = std::vector<std::string>{"par"};
  page->selectedCity = city(france(), "par");
  EXPECT_TRUE(page->kitUnchanged());
}

}  // namespace
}  // namespace korvel::app
