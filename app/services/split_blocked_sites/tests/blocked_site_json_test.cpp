// The blocked history as the tunnel core writes it: which events are kept, what each member
// falls back to, and which replies read as an empty history.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/blocked_site.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {
namespace {

// Both steps are dereferenced unchecked, so the text must be a valid ISO 8601 time.
time::WallTime at(const char* text) { return *time::toWallTime(*time::parseIso8601(text)); }

TEST(BlockedSiteJson, TheCoresOwnEventReadsWithEveryMember) {
  // The time is given with an offset and expected in UTC: 01:00:05+01:00 is 00:00:05Z. The members
  // "first", "port" and "network" are present in the text but have no counterpart in the expected
  // value.
  const auto sites = BlockedSite::listFromJson(
      R"([{"seq":3,"at":"2026-01-01T01:00:05+01:00","first":"2026-01-01T01:00:00+01:00","host":"ads.example",)"
      R"("rule":"example","port":443,"network":"tcp","page":true,"count":2,"source":"company"}])");
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(sites[0], (BlockedSite{.seq = 3, .at = at("2026-01-01T00:00:05Z"), .host = "ads.example",
                                   .rule = "example", .page = true, .count = 2, .source = "company"}));
}

// One list element and what it must read as.
struct EventCase {
  const char* name;
  const char* element;
  // None: the event is skipped.
  std::optional<BlockedSite> read;
};

// Only a usable host and time are required of an event; the other members have a fallback. Numbers
// lose their fraction, so seq 7.9 reads as 7 and count 5.2 as 5. A page given as the text "true"
// stays false, and the source "user" becomes empty.
TEST(BlockedSiteJson, EachMemberFallsBackOrSkipsTheEvent) {
  const time::WallTime t = at("2026-12-28T10:00:00Z");
  const std::vector<EventCase> cases = {
      {"defaults", R"({"host":"a.example","at":"2026-12-28T10:00:00Z"})",
       BlockedSite{.seq = 0, .at = t, .host = "a.example", .rule = "a.example", .page = false, .count = 1}},
      {"empty rule is the host", R"({"host":"a.example","rule":"","at":"2026-12-28T10:00:00Z"})",
       BlockedSite{.at = t, .host = "a.example", .rule = "a.example"}},
      {"integer parts", R"({"host":"a.example","at":"2026-12-28T10:00:00Z","seq":7.9,"count":5.2})",
       BlockedSite{.seq = 7, .at = t, .host = "a.example", .rule = "a.example", .count = 5}},
      {"page only for true", R"({"host":"a.example","at":"2026-12-28T10:00:00Z","page":"true"})",
       BlockedSite{.at = t, .host = "a.example", .rule = "a.example", .page = false}},
      {"other source", R"({"host":"a.example","at":"2026-12-28T10:00:00Z","source":"user"})",
       BlockedSite{.at = t, .host = "a.example", .rule = "a.example", .source = ""}},
      {"no at", R"({"host":"a.example","seq":1})", std::nullopt},
      {"bad at", R"({"host":"a.example","at":"yesterday"})", std::nullopt},
      {"at not a text", R"({"host":"a.example","at":1767000000})", std::nullopt},
      {"no host", R"({"host":"","at":"2026-12-28T10:00:00Z"})", std::nullopt},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each element is wrapped into a list of its own, so a skipped event shows as an empty list.
    const auto sites = BlockedSite::listFromJson(std::string("[") + c.element + "]");
    if (!c.read) {
      EXPECT_TRUE(sites.empty());
      continue;
    }
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0], *c.read);
  }
}

// Two of the four elements go: "junk" is not an object and b.example has no time. The events with
// seq 3 and 1 stay in the order of the text.
TEST(BlockedSiteJson, ASkippedEventLeavesTheOthersInTheirOrder) {
  const auto sites = BlockedSite::listFromJson(
      R"([{"seq":3,"host":"c.example","at":"2026-12-28T10:00:00Z"}, "junk", {"seq":2,"host":"b.example"},)"
      R"( {"seq":1,"host":"a.example","at":"2026-12-28T09:00:00Z"}])");
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[0].host, "c.example");
  EXPECT_EQ(sites[1].host, "a.example");
}

// In contrast to a missing host or time, which costs just that event, a port, seq or count of the
// wrong type empties the whole list, the good event before it included. This holds even for
// {"count":true}, which would have been skipped anyway for lack of a host.
TEST(BlockedSiteJson, RepliesThatReadAsAnEmptyHistory) {
  const std::string good = R"({"seq":1,"host":"a.example","at":"2026-12-28T10:00:00Z"})";
  // The last case is valid JSON padded with kMaxBlockedHistoryBytes spaces, so the event and
  // brackets push it over the bound.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty text", ""},
      {"not JSON", "[{"},
      {"not a list", "{\"host\":\"a.example\"}"},
      {"port as text", "[" + good + R"(, {"seq":2,"host":"b.example","at":"2026-12-28T10:00:00Z","port":"443"}])"},
      {"seq as text", "[" + good + R"(, {"seq":"2","host":"b.example","at":"2026-12-28T10:00:00Z"}])"},
      {"count on a skipped event", "[" + good + R"(, {"count":true}])"},
      {"longer than the bound", "[" + good + std::string(kMaxBlockedHistoryBytes, ' ') + "]"},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_TRUE(BlockedSite::listFromJson(text).empty()) << name;
  }
  // The counter-check: without it, the cases above would also pass if the good event itself were
  // unreadable.
  EXPECT_EQ(BlockedSite::listFromJson("[" + good + "]").size(), 1u) << "the good event alone reads";
}

}  // namespace
}  // namespace korvel::app
