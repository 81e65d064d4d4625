#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/features/nopay/engine/switches/nopay_location_option.h"
#include "app/features/nopay/engine/switches/nopay_switch_rules.h"
#include "app/features/nopay/offer/records/nopay_route_node.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

TEST(RouteSwitchesTest, RefusedSwitchWaitIsClampedAndNamed) {
  struct Case {
    const char* name;
    NopayError error;
    NopaySwitchWait wait;
  };
  const std::vector<Case> cases = {
      {"bare 429", NopayError(NopayErrorCode::unknown, {.httpStatus = 429}), {10s, "rate_limited"}},
      {"retry-after 0", NopayError(NopayErrorCode::rateLimited, {.retryAfterSeconds = 0}), {1s, "rate_limited"}},
      {"retry-after an hour", NopayError(NopayErrorCode::busy, {.retryAfterSeconds = 3600}), {600s, "busy"}},
      {"negative hint", NopayError(NopayErrorCode::busy, {.retryAfterSeconds = -5}), {1s, "busy"}},
      {"unknown code, other status", NopayError(NopayErrorCode::unknown, {.httpStatus = 503}), {10s, "unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nopaySwitchWaitFor(c.error), c.wait);
  }
}

TEST(RouteSwitchesTest, WaitSecondsRoundUpAndEndAtTheDeadline) {
  const time::MonoTime now{std::chrono::hours(1)};
  const time::MonoTime until = now + 10s;
  EXPECT_EQ(nopaySwitchWaitSecondsLeft(until, now), 10);
  EXPECT_EQ(nopaySwitchWaitSecondsLeft(until, now + 1ms), 10);
  EXPECT_EQ(nopaySwitchWaitSecondsLeft(until, now + 9001ms), 1);
  EXPECT_EQ(nopaySwitchWaitSecondsLeft(until, until - 1ns), 1) << "a part of a millisecond still waits";
  EXPECT_EQ(nopaySwitchWaitSecondsLeft(until, until), std::nullopt);
  EXPECT_EQ(nopaySwitchWaitSecondsLeft(std::nullopt, now), std::nullopt);
}

std::shared_ptr<const EntryCandidate> entry(json::Json item) {
  return std::make_shared<const EntryCandidate>(EntryCandidate::fromJson(item));
}

TEST(RouteSwitchesTest, PairKeepingExitTakesTheFirstEntryWithAnExitInTheCountry) {
  const std::vector<std::shared_ptr<const EntryCandidate>> entries = {
      entry({{"cid", "e1"}, {"host", "h"}, {"exits", json::Json::array({{{"xid", "a"}, {"rank", 1}, {"country", "FI"}}})}}),
      entry({{"cid", "e2"},
             {"host", "h"},
             {"exits", json::Json::array({{{"xid", "b"}, {"rank", 3}, {"country", "de"}},
                                          {{"xid", "c"}, {"rank", 2}, {"country", "DE"}}})}}),
      entry({{"cid", "e3"}, {"host", "h"}, {"exits", json::Json::array({{{"xid", "d"}, {"rank", 1}, {"country", "DE"}}})}}),
  };
  EXPECT_EQ(nopayPairKeepingExit(entries, " de "), (NopayPairChoice{"e2", 2})) << "rank order within the entry";
  EXPECT_EQ(nopayPairKeepingExit(entries, "US"), std::nullopt);
  EXPECT_EQ(nopayPairKeepingExit(entries, "  "), std::nullopt);
}

class LocationOptionsTest : public ::testing::Test {
 protected:
  static NopayStart start() {
    return NopayStart::fromJson(json::Json{
        {"contract", "nopay-1"},
        {"trial_id", 5},
        {"trial_secret", "s"},
        {"singles", json::Json::array({
                        {{"cid", "nl-2"}, {"host", "h"}, {"country", "NL"}, {"city_name", "Rotterdam"}, {"region", "r-nl2"}},
                        {{"cid", "nl-1"}, {"host", "h"}, {"country", "NL"}, {"city_name", "Amsterdam"}, {"rtt_hint_ms", 90}},
                        {{"cid", "de-1"}, {"host", "h"}, {"country", "DE"}, {"city_name", "Berlin"}, {"probe_url", "https://p"}},
                    })},
        {"entries", json::Json::array({
                        {{"cid", "ru-1"},
                         {"host", "h"},
                         {"country", "RU"},
                         {"label", "Moscow"},
                         {"exits", json::Json::array({{{"xid", "x-de"}, {"rank", 2}, {"country", "de"}},
                                                      {{"xid", "x-fi"}, {"rank", 1}, {"country", "FI"}, {"ru_open", true}}})}},
                        {{"cid", "ru-2"},
                         {"host", "h"},
                         {"country", "ru"},
                         {"exits", json::Json::array({{{"xid", "x-se"}, {"rank", 1}, {"country", "SE"}}})}},
                    })},
    });
  }

  static TrialStatus status(std::optional<NopayMode> mode, NopayRouteNode exit, std::optional<NopayRouteNode> entryNode = {}) {
    TrialStatus s;
    s.mode = mode;
    s.exit = std::make_shared<const NopayRouteNode>(std::move(exit));
    if (entryNode) s.entry = std::make_shared<const NopayRouteNode>(*entryNode);
    return s;
  }

  static std::vector<std::string> ids(const std::vector<NopayLocationOption>& options) {
    std::vector<std::string> out;
    for (const auto& o : options) out.push_back(o.id);
    return out;
  }
};

TEST_F(LocationOptionsTest, SinglesSortByProbeThenCacheThenHintAndOtherCountriesFollow) {
  const NopayStart s = start();
  const TrialStatus st = status(NopayMode::single, {.cid = "x-fi", .country = "FI"});
  NopayProbeRows probes = {{"Berlin", {.place = {"DE", "", "Berlin"}, .kind = "single", .ok = true, .ms = 40}}};
  const std::map<std::string, std::int64_t> cache = {{"r-nl2", 60}};
  const NopayRegionLatency latency = [&](const std::string& region) -> std::optional<std::int64_t> {
    auto it = cache.find(region);
    return it == cache.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
  };

  const std::vector<NopayLocationOption> options = nopayLocationOptions(&st, &s, probes, latency);
  // de-1 by its probe (40), nl-2 by the cache (60), nl-1 by its hint (90); then the entry's
  // country RU and the exits FI and SE; DE is covered by a single, the second RU entry by the first.
  EXPECT_EQ(ids(options), (std::vector<std::string>{"de-1", "nl-2", "nl-1", "ru-1", "x-fi", "x-se"}));
  EXPECT_TRUE(options[0].recommended);
  EXPECT_EQ(options[0].probeUrl, "https://p");
  EXPECT_FALSE(options[1].recommended);
  EXPECT_EQ(options[3].label, "Moscow");
  EXPECT_TRUE(options[4].ruOpen);
  EXPECT_TRUE(options[4].current) << "the status's exit cid names the exit";
  EXPECT_TRUE(options[4].cityName.empty());

  SCOPED_TRACE("without any latency a single sorts last");
  const std::vector<NopayLocationOption> noLatency = nopayLocationOptions(&st, &s, {}, nullptr);
  EXPECT_EQ(ids(noLatency).front(), "nl-1");
  EXPECT_EQ(ids(noLatency)[2], "de-1");
}

TEST_F(LocationOptionsTest, PairModeListsTheRunningEntrysExitsInRankOrder) {
  const NopayStart s = start();
  struct Case {
    const char* name;
    TrialStatus status;
    std::vector<std::string> ids;
    std::string current;
  };
  const std::vector<Case> cases = {
      {"current by rank", status(NopayMode::pair, {.country = "DE", .rank = 1}, NopayRouteNode{.cid = "ru-1"}),
       {"x-fi", "x-de"}, "x-fi"},
      {"current by country without a rank", status(NopayMode::pair, {.country = "DE"}, NopayRouteNode{.cid = "ru-1"}),
       {"x-fi", "x-de"}, "x-de"},
      {"entry by cid", status(NopayMode::pair, {.country = "SE", .rank = 1}, NopayRouteNode{.cid = "ru-2"}), {"x-se"},
       "x-se"},
      {"unknown entry: the first", status(NopayMode::pair, {.country = "ZZ"}, NopayRouteNode{.cid = "nope"}),
       {"x-fi", "x-de"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<NopayLocationOption> options = nopayLocationOptions(&c.status, &s, {}, nullptr);
    EXPECT_EQ(ids(options), c.ids);
    for (const auto& o : options) {
      EXPECT_EQ(o.current, o.id == c.current) << o.id;
      EXPECT_EQ(o.recommended, o.rank == 1) << o.id;
    }
  }
  EXPECT_TRUE(nopayLocationOptions(nullptr, &s, {}, nullptr).empty());
  const TrialStatus st = status(NopayMode::single, {});
  EXPECT_TRUE(nopayLocationOptions(&st, nullptr, {}, nullptr).empty());
}

}  // namespace
}  // namespace korvel::app
