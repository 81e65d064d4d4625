/*
 * Checks the rules behind the page's figures and lists as plain functions, without opening a page.
 * The owned-location and speed tests build their inputs by hand through the two small helpers or
 * in case tables, so they need no clock or stored state. The earlier-results tests read latencies
 * from the shared LocationRttCache, so they run in a fixture that empties it around each test and
 * supplies a clock they can move. Expected values are written out in full, so a changed margin,
 * row limit or rounding shows up here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/page/earlier_results.h"
#include "app/features/best_location/page/owned_fit.h"
#include "app/features/best_location/page/speed_figures.h"
#include "app/features/best_location/page/tests/page_fixture.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using page_testing::country;
using page_testing::package;

// One measured location whose ids also serve as its names. Without `ms` the rtt stays unset, which
// is how these tests write a location that did not answer.
LocationLatency at(std::string countryId, std::string packageId, std::optional<int> ms) {
  LocationLatency e{country(countryId, countryId, {}), package(packageId, packageId, packageId), std::nullopt,
                    std::nullopt, std::nullopt};
  if (ms) e.rtt = std::chrono::milliseconds(*ms);
  return e;
}

// Reduces entries to their package ids, so one comparison checks both which rows are there and
// their order.
std::vector<std::string> ids(const std::vector<LocationLatency>& entries) {
  std::vector<std::string> out;
  for (const LocationLatency& e : entries) out.push_back(e.package.id);
  return out;
}

// The cases fit a margin of 40 ms or half the best latency, whichever is larger, with the edge
// itself included. At 40 ms half is only 20, so 40 applies and the limit is 80; at 120 ms half is
// 60 and the limit is 180.
TEST(OwnedFitTest, OffersAnOwnedLocationWithinTheMarginOfTheBest) {
  struct Case {
    const char* what;
    int best;
    int mine;
    bool offered;
  };
  const Case cases[] = {
      {"40 ms best: a margin of 40, 70 fits", 40, 70, true},
      {"40 ms best: 80 is the edge", 40, 80, true},
      {"40 ms best: 81 is too slow", 40, 81, false},
      {"120 ms best: a margin of 60, 180 fits", 120, 180, true},
      {"120 ms best: 181 is too slow", 120, 181, false},
      {"odd best: half of 95 is 47.5, 142 fits", 95, 142, true},
      {"odd best: 143 is past 142.5", 95, 143, false},
  };
  for (const Case& c : cases) {
    // The entries stand in rising latency, with the second just 1 ms behind the best. None is in
    // "ru", so the home rule cannot decide a case and only the margin does.
    BestLocationResult outcome{{at("de", "best", c.best), at("fr", "second", c.best + 1), at("nl", "mine", c.mine)}, "ru"};
    // The top list holds the first two; the owned location comes third.
    const std::vector<LocationLatency> top(outcome.entries.begin(), outcome.entries.begin() + 2);
    std::optional<LocationLatency> fit = ownedFit(outcome, top, {"mine"});
    EXPECT_EQ(fit.has_value(), c.offered) << c.what;
    if (fit) {
      EXPECT_EQ(fit->package.id, "mine") << c.what;
    }
  }
}

// Each refusal is set up so that one rule alone explains it. With a best of 40 ms the limit is 80,
// so "second" at 50 and the home location at 5 would both pass on latency.
TEST(OwnedFitTest, NeverOffersWhatIsListedAtHomeOrSilentOrWhenNothingIsOwned) {
  const std::vector<LocationLatency> top = {at("de", "best", 40), at("fr", "second", 50)};
  // Listed already.
  BestLocationResult listed{{top[0], top[1]}, "ru"};
  EXPECT_FALSE(ownedFit(listed, top, {"second"}));
  // In the client's own country, however fast.
  BestLocationResult home{{at("ru", "mine", 5), top[0], top[1]}, "ru"};
  EXPECT_FALSE(ownedFit(home, top, {"mine"}));
  // With the client's country unknown, every country counts.
  BestLocationResult unknown{{at("ru", "mine", 5), top[0], top[1]}, std::nullopt};
  EXPECT_TRUE(ownedFit(unknown, top, {"mine"}));
  // Did not answer.
  BestLocationResult silent{{top[0], top[1], at("nl", "mine", std::nullopt)}, "ru"};
  EXPECT_FALSE(ownedFit(silent, top, {"mine"}));
  EXPECT_FALSE(ownedFit(listed, top, {}));
  // An empty top list gives no offer, even though "best" is then owned, abroad and not listed.
  EXPECT_FALSE(ownedFit(listed, {}, {"best"}));
}

// Seven of the ten results answered, so they fill the seven rows and push out all the silent ones.
TEST(SpeedFiguresTest, MeasuredRowsPutAnsweredFirstByLatencyAndShowSeven) {
  std::vector<LocationLatency> results = {at("a", "silent1", std::nullopt), at("a", "r80", 80), at("a", "r20", 20),
                                          at("a", "silent2", std::nullopt), at("a", "r50", 50), at("a", "r30", 30),
                                          at("a", "r90", 90), at("a", "silent3", std::nullopt), at("a", "r60", 60),
                                          at("a", "r10", 10)};
  EXPECT_EQ(ids(measuredRows(results)),
            (std::vector<std::string>{"r10", "r20", "r30", "r50", "r60", "r80", "r90"}));
  // The first four in the given order are silent1, r80, r20 and silent2, so this also relies on
  // measuredRows leaving its input unsorted. Silent rows follow the answered ones and keep their
  // own order.
  results.resize(4);
  EXPECT_EQ(ids(measuredRows(results)), (std::vector<std::string>{"r20", "r80", "silent1", "silent2"}));
}

TEST(SpeedFiguresTest, ProgressAndDownloadFigures) {
  EXPECT_EQ(progressValue(0, 0), 0);
  EXPECT_EQ(progressValue(3, 12), 0.25);
  EXPECT_EQ(mbpsText(33'554'432, 4'500'000us), "59.7");
  EXPECT_EQ(transferredText(33'554'432, 4'500'000us), "32.0 MiB · 4 s");
  EXPECT_NEAR(downloadFraction(33'554'432), 0.516, 0.001);
  EXPECT_EQ(downloadFraction(100LL * 1024 * 1024), 1);
  EXPECT_EQ(mbpsText(1000, 0us), "—");
  EXPECT_EQ(oneDecimal(0.04), "0.0");
  EXPECT_EQ(oneDecimal(9.96), "10.0");
}

TEST(SpeedFiguresTest, EachMeasurementHasItsStatusReasonAndSeverity) {
  struct Case {
    DownloadMeasurement measurement;
    bool measured;
    std::string text;
    std::string reason;
    std::string severity;
  };
  // Some failures have a text of their own; release_pending, cancelled and unavailable share the
  // general text but keep a distinct reason, and an unknown one falls back to the general value
  // for both. The last two rows carry no failure, yet count as failed because one has too few
  // bytes and the other too short a time.
  const Case cases[] = {
      {{20'000'000, 10s, std::nullopt}, true, "", "speed_measured", "info"},
      {{0, {}, std::string("busy")}, false, "speed_point_busy", "speed_busy", "warning"},
      {{0, {}, std::string("rate_limited")}, false, "speed_try_later", "speed_rate_limited", "warning"},
      {{0, {}, std::string("connection_failed")}, false, "speed_connection_failed", "speed_connection_failed", "warning"},
      {{0, {}, std::string("short_sample")}, false, "speed_short_sample", "speed_short_sample", "warning"},
      {{0, {}, std::string("release_pending")}, false, "speed_measurement_failed", "speed_release_pending", "warning"},
      {{0, {}, std::string("cancelled")}, false, "speed_measurement_failed", "speed_cancelled", "warning"},
      {{0, {}, std::string("unavailable")}, false, "speed_measurement_failed", "speed_unavailable", "warning"},
      {{0, {}, std::string("teapot")}, false, "speed_measurement_failed", "speed_measurement_failed", "warning"},
      {{60'000, 10s, std::nullopt}, false, "speed_measurement_failed", "speed_measurement_failed", "warning"},
      {{20'000'000, 400ms, std::nullopt}, false, "speed_measurement_failed", "speed_measurement_failed", "warning"},
  };
  for (const Case& c : cases) {
    const SpeedStatus status = speedStatusOf(c.measurement);
    const std::string what = c.measurement.failure.value_or("bytes " + std::to_string(c.measurement.bytes));
    EXPECT_EQ(status.measured, c.measured) << what;
    EXPECT_EQ(status.textKey, c.text) << what;
    EXPECT_EQ(status.reason, c.reason) << what;
    EXPECT_EQ(status.severity, c.severity) << what;
  }
}

// The cache outlives a single test, so it is emptied on both sides. `scope` is built after the
// base's executor and before the constructor body, and goes after the destructor body, so both
// resets run inside it.
class EarlierResultsTest : public testing::AppLoopTest {
 protected:
  EarlierResultsTest() { LocationRttCache::reset(); }
  ~EarlierResultsTest() override { LocationRttCache::reset(); }
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(EarlierResultsTest, KeepsTheFastestPerCityAndTheFiveFastestGroups) {
  // Groups are cities, not countries: Germany alone gives three. "blank" has only spaces for a
  // location and "none" gets no latency below, so neither may produce a row.
  std::vector<VpnCountry> countries = {
      country("de", "Germany",
              {package("a", "fra-1", "frankfurt"), package("b", "fra-2", "frankfurt"), package("c", "ber-1", "berlin"),
               package("same1", "muc-1", "munich"), package("same2", "muc-2", "munich")}),
      country("nl", "Netherlands", {package("d", "ams-1", "amsterdam"), package("blank", "  ", "x")}),
      country("fr", "France", {package("e", "par-1", "paris"), package("f", "lyo-1", "lyon")}),
      country("us", "United States", {package("g", "nyc-1", "new york"), package("none", "sfo-1", "sf")}),
  };
  // Latencies are recorded by location, not by package id, and deliberately out of order, so the
  // sorted rows come from earlierResults itself.
  LocationRttCache::record("fra-1", 80);
  LocationRttCache::record("fra-2", 40);
  LocationRttCache::record("ber-1", 90);
  LocationRttCache::record("muc-1", 33);
  LocationRttCache::record("muc-2", 33);
  LocationRttCache::record("ams-1", 20);
  LocationRttCache::record("par-1", 60);
  LocationRttCache::record("lyo-1", 70);
  LocationRttCache::record("nyc-1", 120);
  const std::vector<EarlierResult> rows = earlierResults(countries);
  std::vector<std::string> shown;
  for (const EarlierResult& row : rows) shown.push_back(row.package.id + ":" + std::to_string(row.rtt.ms));
  // Frankfurt keeps its faster package; Munich the first of equals; Berlin and New York are
  // sixth and seventh.
  EXPECT_EQ(shown, (std::vector<std::string>{"d:20", "same1:33", "b:40", "e:60", "f:70"}));
}

TEST_F(EarlierResultsTest, NothingYoungerThanADayGivesNoRows) {
  std::vector<VpnCountry> countries = {country("de", "Germany", {package("a", "fra-1", "frankfurt")})};
  LocationRttCache::record("fra-1", 30);
  // The row must be there first; otherwise the empty list after 25 hours would prove nothing about
  // age.
  EXPECT_EQ(earlierResults(countries).size(), 1u);
  clock.advance(25h);
  EXPECT_TRUE(earlierResults(countries).empty());
}

}  // namespace
}  // namespace korvel::app
