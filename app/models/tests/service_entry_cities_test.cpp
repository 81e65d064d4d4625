// The entry-cities state read from loose JSON, the availability rule and the label keys.

#include "app/models/service_entry_cities.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Builds the state from a JSON text, which must be valid.
ServiceEntryCitiesState read(const std::string& text) {
  return ServiceEntryCitiesState::fromJson(json::parse(text).value());
}

TEST(ServiceEntryCitiesTest, AnEmptyObjectReadsAsTheDefaults) {
  const ServiceEntryCitiesState s = read("{}");
  EXPECT_FALSE(s.paired);
  EXPECT_EQ(s.entryServiceId, "");
  EXPECT_EQ(s.currentCity, "");
  EXPECT_EQ(s.selectedMode, "auto");
  EXPECT_EQ(s.cooldownRemainingSeconds, 0);
  EXPECT_TRUE(s.cities.empty());
  // With no list to rule a city out, unknown codes and even the empty one count as available.
  for (const char* code : {"mow", "led", "xyz", ""}) EXPECT_TRUE(s.isCityAvailable(code)) << code;
}

TEST(ServiceEntryCitiesTest, LooselyTypedKeysReadAsTheirMeaning) {
  struct Case {
    const char* json;
    long long cooldown;
  };
  // A fraction is cut, not rounded, so 90.7 gives 90. Text holding a number is converted, while
  // other text and null give 0.
  for (const Case& c :
       {Case{R"({"cooldown_remaining_seconds": 90.7})", 90}, Case{R"({"cooldown_remaining_seconds": "120"})", 120},
        Case{R"({"cooldown_remaining_seconds": "soon"})", 0}, Case{R"({"cooldown_remaining_seconds": null})", 0}}) {
    EXPECT_EQ(read(c.json).cooldownRemainingSeconds, c.cooldown) << c.json;
  }
  // Codes are trimmed and put in lower case while reading, so " MOW " is stored as "mow" and can
  // be compared directly with a city's code.
  const ServiceEntryCitiesState s = read(
      R"({"paired": true, "entry_service_id": 17, "current_city": " MOW ", "selected_mode": " LED ",
          "cities": [{"code": "mow", "available": false}, 3, {"code": "OVB", "available": "false", "ready_count": "4"},
                     {"code": "kaz", "ready_count": "many"}]})");
  EXPECT_TRUE(s.paired);
  EXPECT_EQ(s.entryServiceId, "17");
  EXPECT_EQ(s.currentCity, "mow");
  EXPECT_EQ(s.selectedMode, "led");
  ASSERT_EQ(s.cities.size(), 3u) << "elements that are not objects are skipped";
  EXPECT_FALSE(s.cities[0].available);
  EXPECT_TRUE(s.cities[1].available) << "the text false is not the boolean false";
  EXPECT_EQ(s.cities[1].code, "ovb");
  EXPECT_EQ(s.cities[1].readyCount, 4);
  // A count that is not a number stays unset instead of becoming 0, and writing then leaves the
  // key out.
  EXPECT_FALSE(s.cities[2].readyCount.has_value());
  EXPECT_FALSE(s.cities[2].toJson().contains("ready_count"));
  EXPECT_EQ(EntryCityOption::fromJson(s.cities[1].toJson()), s.cities[1]) << "written and read back";
}

TEST(ServiceEntryCitiesTest, TheCityInUseOrChosenIsAlwaysAvailable) {
  // All three listed cities are marked unavailable, so what makes "mow" and "led" pass is their
  // being the current city and the selected mode. "ovb" is neither and shows the flag taking
  // effect.
  const ServiceEntryCitiesState s = read(
      R"({"current_city": "mow", "selected_mode": "led",
          "cities": [{"code": "mow", "available": false}, {"code": "led", "available": false}, {"code": "ovb", "available": false}]})");
  // The code asked for is normalized like the stored ones, so case and surrounding spaces do not
  // matter.
  EXPECT_TRUE(s.isCityAvailable("MOW"));
  EXPECT_TRUE(s.isCityAvailable(" led"));
  EXPECT_FALSE(s.isCityAvailable("ovb"));
  EXPECT_TRUE(s.isCityAvailable("kaz")) << "a city the list does not name";
  EXPECT_TRUE(s.isCityAvailable("  AUTO "));
}

TEST(ServiceEntryCitiesTest, LabelKeys) {
  struct Case {
    const char* code;
    const char* key;
  };
  // "MSK" and "SPB" are second spellings that share the keys of "mow" and "led". An empty or
  // unknown code gets the auto key, so a label key comes back for these too.
  for (const Case& c : {Case{"mow", "entry_city_mow"}, Case{"MSK", "entry_city_mow"}, Case{" SPB ", "entry_city_led"},
                        Case{"led", "entry_city_led"}, Case{"ovb", "entry_city_ovb"}, Case{"kaz", "entry_city_kaz"},
                        Case{"", "entry_city_auto"}, Case{"nyc", "entry_city_auto"}}) {
    EXPECT_EQ(entryCityLabelKey(c.code), c.key) << c.code;
  }
}

}  // namespace
}  // namespace korvel::app
