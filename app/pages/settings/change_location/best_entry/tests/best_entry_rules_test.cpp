// The best-location search's rules that need no backend: the client country it hands the
// controller, and the rule countries it reads from the split presets.

#include "app/pages/settings/change_location/best_entry/best_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::app {
namespace {

// Feeds hand-built countries and presets straight to bestClientCountryId and
// ruleCountriesFromPresets and compares the whole result, so no page, server or waiting is
// involved. The country helper fills the three fields the client-country expectations vary. The
// preset helper leaves the translated names empty unless a case gives them, which is how the
// fall-back to the default name gets exercised.
VpnCountry countryOf(std::string id, std::string flag, bool client) {
  VpnCountry c;
  c.id = std::move(id);
  c.flag = std::move(flag);
  c.clientCountry = client;
  return c;
}

json::Json preset(const std::string& id, const std::string& name, json::Json names = json::Json::object()) {
  return json::Json{{"id", id}, {"name", name}, {"names", std::move(names)}};
}

TEST(BestEntryRulesTest, TheClientCountryIsTheLastMarkedOneElseTheFirstRussianElseNone) {
  EXPECT_EQ(bestClientCountryId({countryOf("a", "DE", true), countryOf("b", "FR", true)}), "b");
  // With no mark set the flag decides, ignoring case and surrounding spaces: " Ru " matches and
  // stands before "ru", so "r" wins over "s".
  EXPECT_EQ(bestClientCountryId({countryOf("a", "DE", false), countryOf("r", " Ru ", false), countryOf("s", "ru", false)}),
            "r");
  EXPECT_EQ(bestClientCountryId({countryOf("a", "DE", false)}), std::nullopt);
  EXPECT_EQ(bestClientCountryId({}), std::nullopt);
}

TEST(BestEntryRulesTest, RuleCountriesAreCountryPresetsNamedForTheLanguageAndSortedByCharacterCodes) {
  const json::Json presets = json::Json::array(
      {preset("country:CY", "Cyprus", {{"de", "Zypern"}}), preset("country:AT", "Austria", {{"de", "Österreich"}}),
       preset("country:AL", "Albania", {{"de", "Albanien"}}), preset("country:deu", "x"), preset("city:DE", "y"),
       preset("country:DEU", "z"), preset("streaming", "Streaming")});
  // "Österreich" comes last because Ö has a higher code point than Z; a language-aware sort would
  // put it between the other two.
  EXPECT_EQ(ruleCountriesFromPresets(presets, "de"), (std::vector<RuleCountry>{{.code = "AL", .name = "Albanien"},
                                                                               {.code = "CY", .name = "Zypern"},
                                                                               {.code = "AT", .name = "Österreich"}}));
  // No preset has an "fr" name, so the default names are used, and the sort runs on those: AT now
  // precedes CY.
  EXPECT_EQ(ruleCountriesFromPresets(presets, "fr"), (std::vector<RuleCountry>{{.code = "AL", .name = "Albania"},
                                                                               {.code = "AT", .name = "Austria"},
                                                                               {.code = "CY", .name = "Cyprus"}}))
      << "the default names without the language's";
}

TEST(BestEntryRulesTest, PresetsThatAreNotAListOfObjectsFailTheReading) {
  // One case per level: not a list, a list element that is no object, and an object whose id is a
  // number.
  const json::Json cases[] = {json::Json::object(), json::Json::array({1}),
                              json::Json::array({json::Json{{"id", 5}, {"name", "x"}}})};
  for (const json::Json& data : cases) EXPECT_THROW(ruleCountriesFromPresets(data, "de"), std::exception) << data.dump();
}

}  // namespace
}  // namespace korvel::app
