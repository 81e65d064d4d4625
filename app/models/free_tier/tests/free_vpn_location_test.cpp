// The free tier's cities: reading the entries, readable labels and the Russian city codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/free_tier/free_vpn_location.h"

namespace korvel::app {
namespace {

std::vector<FreeVpnLocation> list(const std::string& text, std::optional<std::string> lang = std::nullopt) {
  return FreeVpnLocation::listFromJson(json::Json::parse(text), lang);
}

std::vector<std::string> labels(const std::vector<FreeVpnLocation>& locations) {
  std::vector<std::string> out;
  for (const FreeVpnLocation& location : locations) out.push_back(location.label);
  return out;
}

TEST(FreeVpnLocationTest, ReadsAnEntry) {
  struct Case {
    const char* json;
    std::optional<FreeVpnLocation> read;
  } cases[] = {
      {R"({"city_id": 7, "label": " fra-1 ", "country_code": "DE", "available": true, "city_code": "  FRA "})",
       FreeVpnLocation{7, " fra-1 ", "DE", true, "fra"}},
      {R"({"city_id": 7, "label": "x", "country_code": "de", "available": "true"})", FreeVpnLocation{7, "x", "", false, ""}},
      {R"({"city_id": 7, "label": "x", "available": 1})", FreeVpnLocation{7, "x", "", false, ""}},
      {R"({"city_id": 7, "label": "Москва", "city_code": " "})", FreeVpnLocation{7, "Москва", "", false, "mow"}},
      {R"({"city_id": 0, "label": "x"})", std::nullopt},
      {R"({"city_id": -1, "label": "x"})", std::nullopt},
      {R"({"city_id": "7", "label": "x"})", std::nullopt},
      {R"({"city_id": 7.5, "label": "x"})", std::nullopt},
      {R"({"city_id": 7})", std::nullopt},
      {R"({"city_id": 7, "label": {"en": "x"}})", std::nullopt},
      {R"(["city"])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeVpnLocation::fromJson(json::Json::parse(c.json)), c.read) << c.json;
  EXPECT_TRUE(list(R"({"locations": []})").empty()) << "not a list";
}

TEST(FreeVpnLocationTest, ReadableLabels) {
  struct Case {
    const char* name;
    std::string json;
    std::optional<std::string> lang;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"repeated codes are numbered", R"([{"city_id": 1, "label": "fra-1"}, {"city_id": 2, "label": "fra-2"}])", "en",
       {"Germany · Frankfurt 1", "Germany · Frankfurt 2"}},
      {"a single city gets no number", R"([{"city_id": 1, "label": "FRA_01"}, {"city_id": 2, "label": "ams"}])", "de",
       {"Germany · Frankfurt", "Netherlands · Amsterdam"}},
      {"the backend's country wins", R"([{"city_id": 1, "label": "ams", "country_code": "DE"}])", "en",
       {"Germany · Amsterdam"}},
      {"Russian names", R"([{"city_id": 1, "label": "msk"}])", "ru-RU", {"Россия · Москва"}},
      {"no row in the table", R"([{"city_id": 1, "label": "xyz-1"}, {"city_id": 2, "label": "xyz-1"}])", "en",
       {"xyz-1", "xyz-1"}},
      {"a plain label is kept as sent", R"([{"city_id": 1, "label": "  Home node "}])", "en", {"  Home node "}},
      {"a dotted label", R"([{"city_id": 1, "label": "Germany · Frankfurt-2"}, {"city_id": 2, "label": "Germany·Frankfurt 7"}])",
       "en", {"Germany · Frankfurt 1", "Germany · Frankfurt 2"}},
      {"a dotted label without a country", R"([{"city_id": 1, "label": "· Berlin"}])", "en", {"Berlin"}},
      {"three parts", R"([{"city_id": 1, "label": "US · New York · JFK_3"}])", "en", {"US · New York · JFK"}},
      {"one Cyrillic label turns the table Russian", R"([{"city_id": 1, "label": "Казань"}, {"city_id": 2, "label": "hel"}])",
       std::nullopt, {"Казань", "Финляндия · Хельсинки"}},
      {"Latin labels stay English", R"([{"city_id": 1, "label": "hel"}])", std::nullopt, {"Finland · Helsinki"}},
      {"a language other than Russian is English", R"([{"city_id": 1, "label": "Казань"}, {"city_id": 2, "label": "hel"}])",
       "zh", {"Казань", "Finland · Helsinki"}},
      {"a lower-case country code is not taken", R"([{"city_id": 1, "label": "ams", "country_code": "de"}])", "en",
       {"Netherlands · Amsterdam"}},
  };
  for (const Case& c : cases) EXPECT_EQ(labels(list(c.json, c.lang)), c.labels) << c.name;
}

TEST(FreeVpnLocationTest, FormattedLocationsKeepTheirIdentity) {
  const std::vector<FreeVpnLocation> read =
      list(R"([{"city_id": 4, "label": "fra-2", "available": true}, {"city_id": 5, "label": "kzn-1"}])", "en");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], (FreeVpnLocation{4, "Germany · Frankfurt", "DE", true, ""}));
  EXPECT_EQ(read[1], (FreeVpnLocation{5, "kzn-1", "", false, "kaz"})) << "Kazan has no row, but a city code";
  EXPECT_TRUE(FreeVpnLocation::formatLocations({}, "en").empty());
  const std::vector<FreeVpnLocation> ru = list(R"([{"city_id": 1, "label": "spb"}])", "ru");
  EXPECT_EQ(ru[0].cityCode, "led");
  EXPECT_EQ(ru[0].countryCode, "RU");
}

TEST(FreeVpnLocationTest, RussianCityCodes) {
  struct Case {
    const char* text;
    std::optional<std::string> code;
  } cases[] = {
      {"MSK-2", "mow"},        {"mow", "mow"},          {"spb_1", "led"},         {"LED", "led"},
      {"ovb", "ovb"},          {"kzn-3", "kaz"},        {"KAZ", "kaz"},           {"Россия · Москва 2", "mow"},
      {"САНКТ-ПЕТЕРБУРГ", "led"}, {"Novosibirsk", "ovb"}, {"Kazan city", "kaz"},    {"Казань", "kaz"},
      {"fra-1", std::nullopt}, {"   ", std::nullopt},    {"", std::nullopt},       {"Berlin", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeVpnLocation::inferRuCityCode(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace korvel::app
