// The free page's route rules on its state, without a screen: which home country, entry and
// exit a page starts with, what a saved configuration restores, which split rules a connect
// may send, and what the route controls change.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/free_tier/route/free_route.h"
#include "app/pages/free_tier/route/free_route_edits.h"
#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using Ids = std::vector<std::int64_t>;

// Meant for fixtures written as valid JSON: the value is taken without looking at the parse result
// first.
json::Json parsed(const std::string& text) { return json::parse(text).value(); }

// Germany and Russia with their own policies, a default policy for the rest; recommended:
// home DE, entry 11, exit 21.
FreeVpnCapabilities capabilities(const std::string& extra = "") {
  // The extra text is pasted just before the closing brace, so it has to start with a comma. FI,
  // NL and TR have no profile of their own and rely on the default one.
  return FreeVpnCapabilities::fromJson(parsed(R"({
    "available": true, "allowed_protocols": ["korvel-draxo"],
    "limits": {"max_clients": 1, "rate_mbps": 10},
    "domestic_profiles": [
      {"country_code": "DE", "rules_version": "de-1", "domains": ["bund.de"]},
      {"country_code": "RU", "rules_version": "ru-1", "domains": ["gosuslugi.ru"]}],
    "default_domestic_profile": {"rules_version": "zz-1", "domains": []},
    "recommended_country_code": "DE", "recommended_entry_city_id": 11,
    "recommended_exit_city_id": 21, "recommended_single_city_id": 21)" + extra + "}"));
}

FreeVpnLocation place(std::int64_t id, const std::string& label, const std::string& country,
                      const std::string& cityCode = "", bool available = true) {
  // The country comes before the city code, and availability is last, so an unavailable place has
  // to spell out its code too.
  return FreeVpnLocation{.cityId = id, .label = label, .countryCode = country, .available = available, .cityCode = cityCode};
}

// Frankfurt and Berlin at home (DE), Amsterdam and Helsinki abroad, Moscow and Saint
// Petersburg in Russia, Paris not available.
std::vector<FreeVpnLocation> places() {
  // The order matters to the tests: 11 is the first location in DE and 41 the first in RU, which
  // is what "first" resolves to in the expectations below.
  return {place(11, "Germany · Frankfurt", "DE", "fra"), place(12, "Germany · Berlin", "DE", "ber"),
          place(21, "Netherlands · Amsterdam", "NL", "ams"), place(22, "Finland · Helsinki", "FI", "hel"),
          place(41, "Russia · Moscow", "RU", "mow"), place(42, "Russia · St Petersburg", "RU", "led"),
          place(51, "France · Paris", "FR", "par", false)};
}

// Builds a state that is never mounted, so no load starts and the tests set fields directly.
// loading begins as true and is switched off here because _noSeats answers false while it is set.
// Without a home argument, domesticPolicy stays empty.
std::shared_ptr<FreeVpnPageState> page(std::optional<std::string> home = std::nullopt) {
  auto state = std::make_shared<FreeVpnPageState>();
  state->capabilities = capabilities();
  state->locations = places();
  state->loading = false;
  if (home) state->domesticPolicy = state->capabilities->policyFor(*home);
  return state;
}

// Exit 21 is abroad for each home country used here, so the cases differ in the home country and
// the entry alone.
TEST(FreeRouteRecommendations, StartFromTheRecommendedCountryEntryAndExit) {
  struct Case {
    const char* name;
    std::optional<std::string> chosenHome;
    std::string mode;
    std::string expectedHome;
    Ids expectedRoute;
  };
  // The recommended entry 11 lies in DE, so it serves just the first case. For RU, "auto" ends at
  // 41 and "led" at 42; FI has the single location 22; TR has none in places(), which leaves the
  // exit without an entry.
  const std::vector<Case> cases = {
      {"recommended home with its recommended entry", std::nullopt, "auto", "DE", {11, 21}},
      {"a chosen home country stays", "RU", "auto", "RU", {41, 21}},
      {"Russian entry of the chosen mode", "RU", "led", "RU", {42, 21}},
      {"a home with a free location enters there", "FI", "auto", "FI", {22, 21}},
      {"home without free locations: the exit alone", "TR", "auto", "TR", {21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = page(c.chosenHome);
    state->ruEntryCityMode = c.mode;
    applyRecommendations(*state);
    ASSERT_TRUE(state->domesticPolicy);
    EXPECT_EQ(state->domesticPolicy->countryCode, c.expectedHome);
    EXPECT_EQ(state->routeCityIds, c.expectedRoute);
    // entryCityId has to mirror the route: its first point when there are two, 0 when the exit
    // stands alone.
    EXPECT_EQ(state->entryCityId, c.expectedRoute.size() == 2 ? c.expectedRoute.front() : 0);
  }
}

// The recommendation for DE would be [11, 21]. That an existing route survives is also why
// chooseHomeCountry empties the route before it asks for recommendations.
TEST(FreeRouteRecommendations, AnExistingRouteIsKept) {
  auto state = page("DE");
  state->routeCityIds = {22};
  applyRecommendations(*state);
  EXPECT_EQ(state->routeCityIds, (Ids{22}));
}

// The city of the mode wins, then the recommended id if it is in the list, then the first Russian
// location. The excluded id is passed over at each step.
TEST(FreeRouteRuEntry, ModeThenRecommendedThenFirst) {
  const std::vector<FreeVpnLocation> locations = places();
  struct Case {
    std::string mode;
    std::optional<std::int64_t> recommended;
    std::optional<std::int64_t> exclude;
    std::optional<std::int64_t> expected;
  };
  // In the last case "led" would pick 42, but that id is excluded and nothing is recommended, so
  // the choice falls through to 41.
  const std::vector<Case> cases = {
      {" LED ", std::nullopt, std::nullopt, 42},  // trimmed and lower-cased
      {"mow", 42, std::nullopt, 41},
      {"ovb", 42, std::nullopt, 42},  // no Novosibirsk: the recommended entry
      {"ovb", 99, std::nullopt, 41},  // neither: the first Russian location
      {"auto", 42, std::nullopt, 42},
      {"led", std::nullopt, 42, 41},  // the exit city is never the entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::optional<FreeVpnLocation> got =
        FreeVpnPage::resolvePreferredFreeRuEntry(locations, c.mode, c.recommended, c.exclude);
    // Has to stop the test on a mismatch, since the expected value is dereferenced below.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->cityId, *c.expected);
    }
  }
  // With no Russian location in the list there is no result, rather than a city of another
  // country.
  EXPECT_FALSE(FreeVpnPage::resolvePreferredFreeRuEntry({place(21, "ams", "NL")}, "mow", std::nullopt));
}

// An unknown or empty stored text falls back to "auto", so the state does not end up with a mode
// outside the offered ones.
TEST(FreeRouteRuEntry, StoredModesAreNormalised) {
  EXPECT_EQ(normalizeRuEntryCityMode(" MOW "), "mow");
  EXPECT_EQ(normalizeRuEntryCityMode("kzn"), "auto");
  EXPECT_EQ(normalizeRuEntryCityMode(""), "auto");
}

// A saved configuration is taken apart: the domains rule of entry 11 becomes editable text, other
// rule objects are kept as they came, and the string "junk" is dropped. That leaves one of the
// three array elements in splitRules.
TEST(FreeRouteSaved, AppliesCitiesHomeCountryDomainsAndRules) {
  auto state = page();
  applySaved(*state, parsed(R"({"config_revision": "rev-7", "city_ids": [11, 21], "domestic_country_code": "DE",
      "split_rules": [{"domains": ["bank.de", "tax.de"], "destination_city_id": 11},
                      {"preset_id": "country:FR", "destination_city_id": 11}, "junk"]})"));
  EXPECT_EQ(state->configRevision, "rev-7");
  EXPECT_EQ(state->routeCityIds, (Ids{11, 21}));
  EXPECT_EQ(state->loadedCityIds, (Ids{11, 21}));
  EXPECT_EQ(state->entryCityId, 11);
  ASSERT_TRUE(state->domesticPolicy);
  EXPECT_EQ(state->domesticPolicy->countryCode, "DE");
  // One domain per line; the line break is among the separators _domainList splits at, so the text
  // reads back as the same two domains.
  EXPECT_EQ(state->domainsController->text(), "bank.de\ntax.de");
  ASSERT_EQ(state->splitRules.size(), 1u);
  EXPECT_EQ(state->splitRules[0]["preset_id"], "country:FR");
  EXPECT_TRUE(state->splitEnabled);
  // Holds only if the baseline is taken after cities, country, rules and domains have all been
  // applied, as each of them enters the fingerprint.
  EXPECT_TRUE(state->_settingsSaved());
  // Any edit leaves the saved baseline.
  state->domainsController->setText("bank.de");
  EXPECT_FALSE(state->_settingsSaved());
}

// A list is taken whole or not at all: in [11, 99] the known city 11 is not kept by itself.
// savedLoaded is true in each case, so refused cities still count as a loaded configuration.
TEST(FreeRouteSaved, CitiesAreTakenOnlyWhenTheyAreOneOrTwoKnownOnes) {
  struct Case {
    const char* cities;
    Ids route;
    std::int64_t entry;
  };
  const std::vector<Case> cases = {
      {"[21, 21]", {21}, 0},        // the same city twice: a single route
      {"[11, 21, 22]", {}, 0},      // three: the route stays empty
      {"[11, 99]", {}, 0},          // an unknown city: likewise
      {"[\"11\", 21]", {}, 0},      // not integers
      {"[22]", {22}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cities);
    // A fresh state per case, so that an empty route means the cities were refused and not that an
    // earlier route was cleared.
    auto state = page();
    applySaved(*state, parsed(std::string(R"({"domestic_country_code": "DE", "city_ids": )") + c.cities + "}"));
    EXPECT_EQ(state->routeCityIds, c.route);
    EXPECT_EQ(state->entryCityId, c.entry);
    EXPECT_TRUE(state->savedLoaded);
  }
}

// Exit 21 is available, yet the settings are invalid, because without a home country it cannot be
// told whether the exit is abroad.
TEST(FreeRouteSaved, WithoutHomeCountryNoneIsChosen) {
  auto state = page();
  applySaved(*state, parsed(R"({"city_ids": [21]})"));
  EXPECT_FALSE(state->domesticPolicy);
  EXPECT_FALSE(state->_validSettings());
  applySaved(*state, parsed(R"({"city_ids": [21], "domestic_country_code": "de"})"));
  EXPECT_FALSE(state->domesticPolicy) << "a code that is not two capital letters chooses nothing";
}

// An empty optional means the connect is refused, which differs from "[]", a valid answer with
// nothing to split.
TEST(FreeRouteRules, WhatAConnectMaySend) {
  struct Case {
    const char* name;
    Ids route;
    std::string domains;
    std::vector<json::Json> rules;
    std::optional<std::string> expected;  // compact JSON of the rules, none: refused
  };
  // In the second case _domainList yields bank.de, tax.de, bank.de, and the repeat is dropped
  // while the rule is built. The 254 letters are one over the 253 characters a host name may have,
  // and also over the 63 of a single label. City 12 is at home and available, but it is not on the
  // route [11, 21], so its rule refuses the whole set.
  const std::vector<Case> cases = {
      {"no domains, no rules", {21}, "", {}, "[]"},
      {"domains of a pair go to the entry, repeats dropped", {11, 21}, "Bank.de, tax.de;bank.de\n", {},
       R"([{"domains":["bank.de","tax.de"],"destination_city_id":11}])"},
      {"domains with a single route", {21}, "bank.de", {}, std::nullopt},
      {"a host that is too long", {11, 21}, std::string(254, 'a'), {}, std::nullopt},
      {"a rule for a city outside the route", {11, 21}, "", {parsed(R"({"preset_id":"x","destination_city_id":12})")},
       std::nullopt},
      {"a rule of the entry comes first", {11, 21}, "tax.de", {parsed(R"({"preset_id":"x","destination_city_id":11})")},
       R"([{"preset_id":"x","destination_city_id":11},{"domains":["tax.de"],"destination_city_id":11}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = page("DE");
    state->routeCityIds = c.route;
    state->domainsController->setText(c.domains);
    state->splitRules = c.rules;
    const std::optional<std::vector<json::Json>> got = rulesOrNull(*state);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    json::Json list = json::Json::array();
    for (const json::Json& rule : *got) list.push_back(rule);
    // Compares text, so the order of the rules and of the keys inside each rule is part of the
    // expectation.
    EXPECT_EQ(list.dump(), *c.expected);
  }
  auto many = page("DE");
  many->routeCityIds = {11, 21};
  std::string hosts;
  // Counts from h0.de to h2000.de, which is 2001 names, one over the limit. They are all
  // different, so dropping repeats cannot bring the number down.
  for (int i = 0; i <= 2000; ++i) hosts += "h" + std::to_string(i) + ".de ";
  many->domainsController->setText(hosts);
  EXPECT_FALSE(rulesOrNull(*many)) << "more than 2000 hosts";
}

// Separates the two checks: validExit looks at the last point and the home country, while
// _validSettings also limits the number of points and refuses a repeated city.
TEST(FreeRouteSettings, ValidityOfTheRoute) {
  struct Case {
    const char* name;
    std::optional<std::string> home;
    Ids route;
    bool validExit;
    bool valid;
  };
  // [21, 21] and [11, 12, 21] both end in an available city abroad, so their exit is valid though
  // the route is not. City 51 is listed but unavailable, so locationOf finds nothing for it.
  const std::vector<Case> cases = {
      {"exit abroad", "DE", {21}, true, true},
      {"entry at home, exit abroad", "DE", {11, 21}, true, true},
      {"exit at home", "DE", {11}, false, false},
      {"exit not available", "DE", {51}, false, false},
      {"twice the same city", "DE", {21, 21}, true, false},
      {"three points", "DE", {11, 12, 21}, true, false},
      {"no home country", std::nullopt, {21}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = page(c.home);
    state->routeCityIds = c.route;
    EXPECT_EQ(state->validExit(), c.validExit);
    EXPECT_EQ(state->_validSettings(), c.valid);
  }
}

TEST(FreeRouteSettings, NoSeatsWhenEveryLocationIsAtHome) {
  auto state = page("DE");
  state->locations = {place(11, "fra", "DE"), place(12, "ber", "DE")};
  EXPECT_TRUE(state->_exits().empty());
  EXPECT_TRUE(state->_noSeats());
  // While a load runs, the list may still change, so having no exits is not reported yet.
  state->loading = true;
  EXPECT_FALSE(state->_noSeats());
}

// The steps share one state, and each starts from the route and entry the previous one left, so
// their order matters.
TEST(FreeRouteEdits, ExitAndEntryControls) {
  auto state = page("DE");
  state->routeCityIds = {21};

  // City 21 is the exit and 51 is unavailable, which leaves 11, 12, 22, 41 and 42 as candidates;
  // 11 is the first of them in DE.
  setEntryEnabled(*state, true);
  EXPECT_EQ(state->routeCityIds, (Ids{11, 21})) << "the entry is preferably a city at home";
  EXPECT_EQ(state->entryCityId, 11);

  chooseExit(*state, 22);
  EXPECT_EQ(state->routeCityIds, (Ids{11, 22}));
  chooseExit(*state, 11);
  EXPECT_EQ(state->routeCityIds, (Ids{11})) << "the entry chosen as exit drops the entry";
  EXPECT_EQ(state->entryCityId, 0);

  // The previous step dropped the entry, so the pair is set up by hand, in both routeCityIds and
  // entryCityId as the edits expect.
  state->routeCityIds = {11, 21};
  state->entryCityId = 11;
  state->splitEnabled = true;
  state->domainsController->setText("bank.de");
  state->splitRules = {parsed(R"({"preset_id":"x","destination_city_id":11})")};
  chooseEntry(*state, 12);
  EXPECT_EQ(state->routeCityIds, (Ids{12, 21}));
  EXPECT_EQ(state->splitRules[0]["destination_city_id"], 12) << "the entry's rules follow it";

  // The rule now points at 12, the entry being removed, so it goes with it. A rule for some other
  // city would have stayed.
  chooseEntry(*state, 0);
  EXPECT_EQ(state->routeCityIds, (Ids{21}));
  EXPECT_TRUE(state->splitRules.empty());
  EXPECT_FALSE(state->splitEnabled);
  EXPECT_EQ(state->domainsController->text(), "");

  setEntryEnabled(*state, true);
  state->splitEnabled = true;
  // Unlike chooseEntry with 0, switching the entry off clears the rules whatever city they name.
  state->splitRules = {parsed(R"({"preset_id":"x","destination_city_id":11})")};
  setEntryEnabled(*state, false);
  EXPECT_EQ(state->routeCityIds, (Ids{21}));
  EXPECT_EQ(state->entryCityId, 0);
  EXPECT_FALSE(state->splitEnabled);
  EXPECT_TRUE(state->splitRules.empty());
}

TEST(FreeRouteEdits, AHomeCountryThatInvalidatesTheExitResetsTheRoute) {
  auto state = page("DE");
  state->routeCityIds = {11, 21};
  state->entryCityId = 11;
  // City 21 is in NL, which is still abroad from FI, so chooseHomeCountry returns before it
  // touches the route.
  chooseHomeCountry(*state, *state->capabilities->policyFor("FI"));
  EXPECT_EQ(state->routeCityIds, (Ids{11, 21})) << "Amsterdam is still abroad";

  // Now 21 is at home, so the route is emptied and recommended anew. The checks below ask for some
  // valid exit other than 21 and do not fix which city it is.
  chooseHomeCountry(*state, *state->capabilities->policyFor("NL"));
  EXPECT_EQ(state->domesticPolicy->countryCode, "NL") << "the chosen country stays";
  EXPECT_TRUE(state->validExit());
  EXPECT_NE(state->routeCityIds.back(), 21);
}

// On a single route the first point is the exit, so a preset rule would have no entry to send its
// traffic to and none is added.
TEST(FreeRouteEdits, PresetRulesOnlyOnAPair) {
  auto state = page("DE");
  state->routeCityIds = {21};
  addPresetRule(*state, "country:FR");
  EXPECT_TRUE(state->splitRules.empty());
  state->routeCityIds = {11, 21};
  addPresetRule(*state, "country:FR");
  ASSERT_EQ(state->splitRules.size(), 1u);
  EXPECT_EQ(state->splitRules[0].dump(), R"({"preset_id":"country:FR","destination_city_id":11})");
  // Index 5 is past the only rule; without the range check, the erase would be undefined
  // behaviour.
  removeSplitRule(*state, 5);
  EXPECT_EQ(state->splitRules.size(), 1u);
  setSplitChecked(*state, false);
  EXPECT_TRUE(state->splitRules.empty());
}

TEST(FreeRouteLabel, LabelsOfTheRouteJoined) {
  auto state = page("DE");
  state->routeCityIds = {11, 21};
  // The escaped bytes are the UTF-8 form of the dash that joins the labels.
  EXPECT_EQ(savedRouteLabel(*state), "Germany · Frankfurt \xE2\x80\x94 Netherlands · Amsterdam");
  state->routeCityIds = {99, 21};
  EXPECT_EQ(savedRouteLabel(*state), "Netherlands · Amsterdam") << "an entry no longer listed is left out";
  state->routeCityIds = {};
  EXPECT_FALSE(savedRouteLabel(*state));
  EXPECT_EQ(cityOfLabel("Germany · Frankfurt"), "Frankfurt");
  EXPECT_FALSE(cityOfLabel("fra-1"));
  // There are two parts, but the last one is empty once trimmed, so no city is reported.
  EXPECT_FALSE(cityOfLabel("Germany · "));
}

// Ties the two readings together: the fingerprint contains the domains as _domainList cleaned
// them, not as they were typed.
TEST(FreeRouteSettings, TypedDomainsAndFingerprint) {
  auto state = page("DE");
  state->routeCityIds = {11, 21};
  // Covers leading blanks, a doubled comma, a mixed run of separators and a trailing blank; none
  // of them may leave an empty domain.
  state->domainsController->setText("  Bank.DE,,tax.de ;\n\tshop.de ");
  EXPECT_EQ(state->_domainList(), (std::vector<std::string>{"bank.de", "tax.de", "shop.de"}));
  EXPECT_EQ(state->_settingsFingerprint(),
            R"({"city_ids":[11,21],"country":"DE","rules":[],"domains":["bank.de","tax.de","shop.de"]})");
}

}  // namespace
}  // namespace korvel::app
