/*
 * Checks the data rules behind the free service, without any screen: reading the free
 * configuration, building the saved service's JSON record, and judging traffic samples. The first
 * two groups feed small JSON texts or location lists to one function and compare the fields that
 * come out. The traffic group keeps a FreeTrafficBaseline across several take() calls, since each
 * sample is judged against the one before it. Its times are offsets from one fixed instant, so no
 * result depends on the clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/models/active_service.h"
#include "app/pages/home/model/free_saved_service.h"
#include "app/pages/home/model/free_traffic_baseline.h"
#include "lib/crypto/base64.h"

namespace korvel::app {
namespace {

FreeConfigReading config(const std::string& text) { return readFreeConfig(json::Json::parse(text)); }

// The exit is the last of the city ids: [3, 7] gives 7. Zero, a repeated id, a third id, a string
// or an empty list gives no exit but leaves the country code readable. The reverse does not hold:
// a code that is absent, in lower case or three letters long takes the exit away too, even with a
// good [7].
TEST(FreeConfigTest, BuildsOnlyFromOneOrTwoDistinctPositiveCitiesAndAValidCode) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> exit;
    std::optional<std::string> code;
  } cases[] = {
      {R"({"city_ids": [7], "domestic_country_code": "RU"})", 7, "RU"},
      {R"({"city_ids": [3, 7], "domestic_country_code": "RU"})", 7, "RU"},
      {R"({"city_ids": [7, 7], "domestic_country_code": "RU"})", std::nullopt, "RU"},
      {R"({"city_ids": [0], "domestic_country_code": "RU"})", std::nullopt, "RU"},
      {R"({"city_ids": [3, 5, 7], "domestic_country_code": "RU"})", std::nullopt, "RU"},
      {R"({"city_ids": ["7"], "domestic_country_code": "RU"})", std::nullopt, "RU"},
      {R"({"city_ids": [], "domestic_country_code": "RU"})", std::nullopt, "RU"},
      {R"({"city_ids": [7], "domestic_country_code": "ru"})", std::nullopt, std::nullopt},
      {R"({"city_ids": [7], "domestic_country_code": "RUS"})", std::nullopt, std::nullopt},
      {R"({"city_ids": [7]})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const FreeConfigReading reading = config(c.json);
    EXPECT_EQ(reading.exitCityId, c.exit) << c.json;
    EXPECT_EQ(reading.domesticCountryCode, c.code) << c.json;
  }
}

// City 7 is the exit the tests ask for, so passing another city makes the lookup miss. The entry
// for city 3 comes first to show that the match goes by id, not by position.
std::vector<FreeVpnLocation> places(const std::string& label, std::int64_t city = 7) {
  return {{.cityId = 3, .label = "Other"}, {.cityId = city, .label = label, .countryCode = "DE"}};
}

// The label is split at the middle dot, parts are trimmed and empty ones dropped. The first part
// is the country and the rest, joined again, the city: "Germany · Berlin ·  Mitte" gives Germany
// and "Berlin · Mitte". The location is the city, or the country when there is no city. The flag
// is the country code in lower case and does not need a readable label.
TEST(FreeSavedServiceTest, NamesComeFromTheExitCitysLabel) {
  struct Case {
    const char* name;
    std::vector<FreeVpnLocation> locations;
    std::string location;
    std::string country;
    std::optional<std::string> city;
    std::string flag;
  } cases[] = {
      {"country and city", places("Germany · Berlin"), "Berlin", "Germany", "Berlin", "de"},
      {"one part", places(" Germany "), "Germany", "Germany", std::nullopt, "de"},
      {"three parts", places("Germany · Berlin ·  Mitte"), "Berlin · Mitte", "Germany", "Berlin · Mitte", "de"},
      {"empty parts dropped", places(" · Germany ·  · "), "Germany", "Germany", std::nullopt, "de"},
      // Nothing names a place: the record holds no text; the views name it when they draw.
      {"no part left", places(" · "), "", "", std::nullopt, "de"},
      {"no such location", places("Germany · Berlin", 9), "", "", std::nullopt, ""},
      // A server's code names no place: its country does, in each language.
      {"a server's code", places("ams-1"), "Germany", "Germany", std::nullopt, "de"},
      {"a server's code in capitals", places("FRA_02"), "Germany", "Germany", std::nullopt, "de"},
  };
  for (const Case& c : cases) {
    const json::Json entry = savedFreeServiceJson(7, c.locations, std::nullopt);
    EXPECT_FALSE(entry.contains("label")) << c.name;
    EXPECT_EQ(entry["location"], c.location) << c.name;
    // With no country the record still has country_names, as an empty array, so readers find the
    // field either way.
    if (c.country.empty()) {
      EXPECT_EQ(entry["country_names"], json::Json::array()) << c.name;
    } else {
      EXPECT_EQ(entry["country_names"][1]["name"], c.country) << c.name;
      EXPECT_EQ(entry["country_names"][0]["lang"], "ru") << c.name;
    }
    // Unlike country_names, city_names is left out altogether when there is no city.
    EXPECT_EQ(entry.contains("city_names"), c.city.has_value()) << c.name;
    if (c.city) {
      EXPECT_EQ(entry["city_names"][0]["name"], *c.city) << c.name;
    }
    EXPECT_EQ(entry["flag"], c.flag) << c.name;
  }
}

TEST(FreeSavedServiceTest, AServersCodeGivesItsCountryInRussianAndEnglish) {
  const json::Json entry = savedFreeServiceJson(7, places("ams-1"), std::nullopt);
  EXPECT_EQ(entry["country_names"][0], (json::Json{{"lang", "ru"}, {"name", "Германия"}}));
  EXPECT_EQ(entry["country_names"][1], (json::Json{{"lang", "en"}, {"name", "Germany"}}));
  EXPECT_FALSE(entry.contains("city_names")) << "the code is not shown as a city";
  // A code without a country code names nothing.
  const std::vector<FreeVpnLocation> unknown = {{.cityId = 7, .label = "ams-1"}};
  // The country is derived from the location's country code, not from the letters of the label, so
  // "ams-1" alone yields no name.
  EXPECT_EQ(savedFreeServiceJson(7, unknown, std::nullopt)["country_names"], json::Json::array());
}

TEST(FreeSavedServiceTest, RenewalDateAndTheDraxoConfiguration) {
  // The object is left open after rate_mbps, so extra has to begin with a comma; the closing brace
  // is added here.
  auto limits = [](const char* extra) {
    return FreeVpnLimits::fromJson(json::Json::parse(std::string(R"({"max_clients": 1, "rate_mbps": 10)") + extra + "}"));
  };
  EXPECT_EQ(savedFreeServiceJson(7, {}, limits(R"(, "free_expires_at": "2027-02-01")"))["date_renews"], "2027-02-01");
  // The paid unlock wins over the expiry date sent beside it: 2027-02-01 is ignored and the fixed
  // far date is written.
  EXPECT_EQ(savedFreeServiceJson(7, {}, limits(R"(, "free_expires_at": "2027-02-01", "free_unlocked_by_paid": true)"))
                ["date_renews"],
            "2100-01-01");
  EXPECT_EQ(savedFreeServiceJson(7, {}, std::nullopt)["date_renews"], "");

  const json::Json entry = savedFreeServiceJson(7, {}, std::nullopt);
  const auto bytes = crypto::base64Decode(entry["protocols"][0]["artefacts"]["config_json"].get<std::string>());
  ASSERT_TRUE(bytes);
  // Compared as text, not as parsed JSON, so the order of the keys and the lack of spaces are part
  // of what is checked.
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
            R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})");
  // The record has to be readable by the same parser as any other service, and come back with the
  // saved id and as a free one.
  const ActiveServicePtr service = ActiveService::fromJson(entry);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->id(), kSavedFreeServiceId);
  EXPECT_TRUE(service->isFree());
}

time::WallTime ms(std::int64_t at) { return time::fromUnixMillis(1'700'000'000'000 + at); }

// Two separate rules raise the notice. By speed, with a cap of 10: 9 875 000 bytes × 8 over 10 s
// is 7.9 Mbit/s and raises, 7.7 does not. By volume: 50 MiB in 300 s is only about 1.4 Mbit/s, yet
// it raises, and one millisecond more does not. Samples 999 ms apart raise nothing, although 100
// MB would pass both rules.
TEST(FreeTrafficBaselineTest, TheSpeedCapRule) {
  // Each case: a first sample at 0 ms with no bytes, then the second.
  struct Case {
    const char* name;
    std::int64_t atMs;
    std::int64_t bytes;
    bool raised;
  } cases[] = {
      // 7.9 Mbit/s over 10 s: 9 875 000 bytes.
      {"7.9 Mbps raises with cap 10", 10'000, 9'875'000, true},
      {"7.7 Mbps does not", 10'000, 9'625'000, false},
      {"50 MiB within 300000 ms", 300'000, 52'428'800, true},
      {"50 MiB within 300001 ms", 300'001, 52'428'800, false},
      {"999 ms apart", 999, 100'000'000, false},
      {"nothing moved", 5'000, 0, false},
  };
  for (const Case& c : cases) {
    FreeTrafficBaseline baseline;
    baseline.take({.at = ms(0)}, 10);
    const FreeTrafficStep step = baseline.take({.rxBytes = c.bytes, .at = ms(c.atMs)}, 10);
    EXPECT_EQ(step.speedCapRaised, c.raised) << c.name;
    // Holds for every case, also those that raise nothing: a sample too close to the last one
    // still replaces it.
    EXPECT_EQ(baseline.lastTotalBytes, c.bytes) << c.name << ": the sample is the new baseline";
    EXPECT_EQ(baseline.lastSampleAt, ms(c.atMs)) << c.name;
  }
}

TEST(FreeTrafficBaselineTest, RaisedOnceAndARestartOnlyMovesTheBaseline) {
  FreeTrafficBaseline baseline;
  baseline.take({.at = ms(0)}, 10);
  EXPECT_TRUE(baseline.take({.rxBytes = 60'000'000, .at = ms(10'000)}, 10).speedCapRaised);
  // The speed is the same 48 Mbit/s as in the step before, so only the speedCapShown mark keeps it
  // from being raised again.
  EXPECT_FALSE(baseline.take({.rxBytes = 120'000'000, .at = ms(20'000)}, 10).speedCapRaised);
  EXPECT_TRUE(baseline.speedCapShown);
  // A new tunnel: the counters restarted.
  const FreeTrafficStep restart = baseline.take({.rxBytes = 1'000, .at = ms(30'000)}, 10);
  // The total fell from 120 000 000 to 1 000, so no speed can be worked out from the difference
  // and none is given.
  EXPECT_FALSE(restart.mbps);
  EXPECT_EQ(baseline.lastTotalBytes, 1'000);
  EXPECT_EQ(baseline.sessionBytes, 120'000'000) << "the session total never falls";
}

TEST(FreeTrafficBaselineTest, CrossingTwoGibRedrawsOnce) {
  FreeTrafficBaseline baseline;
  // Set beforehand so that a raised speed cap cannot be the cause of the redraw checked below.
  baseline.speedCapShown = true;
  baseline.take({.rxBytes = 2'147'483'000, .at = ms(0)}, 10);
  // 2 147 483 648 is exactly 2 GiB, so reaching the mark counts as crossing it; the sample before
  // was 648 bytes short. The redraw comes although the samples are only 500 ms apart.
  EXPECT_TRUE(baseline.take({.rxBytes = 2'147'483'648, .at = ms(500)}, 10).redraw);
  EXPECT_FALSE(baseline.take({.rxBytes = 2'200'000'000, .at = ms(1'000)}, 10).redraw);
  EXPECT_EQ(baseline.sessionBytes, 2'200'000'000);
}

TEST(FreeTrafficBaselineTest, ReceivedBytesCountWhenTheyMovedMoreThanTheTotal) {
  FreeTrafficBaseline baseline;
  baseline.take({.rxBytes = 100, .txBytes = 1'000'000, .at = ms(0)}, 10);
  // rx grew by 9 000 000, tx fell: the total grew less than rx did.
  const FreeTrafficStep step = baseline.take({.rxBytes = 9'000'100, .txBytes = 500'000, .at = ms(10'000)}, 10);
  ASSERT_TRUE(step.mbps);
  // The total grew by 8 500 000 bytes, which would give 6.8 Mbit/s; the received 9 000 000 give
  // 7.2. Dividing bits by the 10 000 000 microseconds of the interval gives Mbit/s directly.
  EXPECT_NEAR(*step.mbps, 9'000'000 * 8.0 / 10'000'000, 1e-9);
}

}  // namespace
}  // namespace korvel::app
