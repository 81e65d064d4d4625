// The invite-after-payment record: when the offer is due per tier, how shows and closes
// change it, and how a stored text reads back, leniently, with records from before tiers.

#include "app/features/referral_prompts/after_payment/invite_frequency.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// A whole number of milliseconds, so the flooring in shown() loses nothing and the rows below can
// test the limit to 1 ms.
const time::WallTime kStart = time::fromUnixMillis(1'800'000'000'000);

TEST(InviteFrequencyTest, DueRuleByIgnoredCountTierAndThirtyDays) {
  const InviteFrequency personalShown = InviteFrequency{}.shown(kStart, "personal");
  struct Case {
    const char* name;
    InviteFrequency record;
    time::Duration after;
    const char* tier;
    bool due;
  };
  // closed() returns a new record and leaves personalShown as it was. Three closes in a row bring
  // ignored to 3 while shows stays 1, as the rule looks at the count of ignored shows alone.
  InviteFrequency ignoredThrice = personalShown.closed(false).closed(false).closed(false);
  // The rows fix which rule wins. Three ignored shows end the offer for every tier, however much
  // time has passed; below that, a tier not yet shown is due at once, and a tier already shown
  // waits until exactly 30 days after the last show.
  const std::vector<Case> cases = {
      {"never shown", {}, 0s, "personal", true},
      {"10 days after a personal show", personalShown, 24h * 10, "personal", false},
      {"a shared payment 10 days after a personal show", personalShown, 24h * 10, "shared", true},
      {"one millisecond short of 30 days", personalShown, 24h * 30 - 1ms, "personal", false},
      {"30 days to the millisecond", personalShown, 24h * 30, "personal", true},
      {"three ignored shows, a year later", ignoredThrice, 24h * 365, "personal", false},
      {"three ignored shows, another tier", ignoredThrice, 24h * 365, "shared", false},
      {"two ignored shows, 30 days later", personalShown.closed(false).closed(false), 24h * 30, "personal", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.record.due(kStart + c.after, c.tier), c.due) << c.name;

  // After a shared show 10 days after the personal one, the last show of any tier counts.
  const InviteFrequency both = personalShown.shown(kStart + 24h * 10, "shared");
  // Day 35 is more than 30 days after the personal show, but the shared show on day 10 moved
  // lastShown, so only 25 days count.
  EXPECT_FALSE(both.due(kStart + 24h * 35, "personal")) << "25 days after the shared show";
  // 40 less 10 is exactly 30 days, the first moment at which it is due.
  EXPECT_TRUE(both.due(kStart + 24h * 40, "personal"));
}

TEST(InviteFrequencyTest, ShowsAndClosesChangeTheirFieldsOnly) {
  const InviteFrequency first = InviteFrequency{}.shown(kStart + 999us, "personal");
  EXPECT_EQ(first, (InviteFrequency{.shows = 1, .lastShown = 1'800'000'000'000, .ignored = 0, .tiers = {"personal"}}))
      << "the moment is floored to the millisecond";
  const InviteFrequency ignored = first.closed(false);
  EXPECT_EQ(ignored.ignored, 1);
  EXPECT_EQ(ignored.shows, 1);
  // Because a show keeps the count, ignored shows add up across months until they reach three.
  const InviteFrequency again = ignored.shown(kStart + 24h * 31, "personal");
  EXPECT_EQ(again.ignored, 1) << "a show alone leaves the ignored count";
  EXPECT_EQ(again.closed(true).ignored, 0) << "copying or sharing resets it";
}

TEST(InviteFrequencyTest, EncodesInItsKeyOrderAndReadsBack) {
  // The tiers are given out of order on purpose: they are kept in a sorted set, so "personal" is
  // written first whatever the order of insertion.
  const InviteFrequency record{.shows = 2, .lastShown = 1700, .ignored = 1, .tiers = {"shared", "personal"}};
  EXPECT_EQ(record.encode(), R"({"shows":2,"last_shown":1700,"ignored":1,"tiers":["personal","shared"]})");
  EXPECT_EQ(InviteFrequency::decode(record.encode()), record);
  EXPECT_EQ(InviteFrequency{}.encode(), R"({"shows":0,"ignored":0,"tiers":[]})") << "no last show is left out";
}

TEST(InviteFrequencyTest, DecodingIsLenient) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    InviteFrequency read;
  };
  // A text that is no JSON object, or is too long, reads as an empty record, while a single bad
  // field falls back to its default and the others survive. Without a tiers list, "personal" is
  // supposed only if shows is above 0. A last_shown of 0 counts as no last show. The last row is
  // valid JSON with shows 1, so only its length can make it empty.
  const std::vector<Case> cases = {
      {"nothing stored", std::nullopt, {}},
      {"not JSON", "{shows: 2", {}},
      {"a list", "[1,2]", {}},
      {"a record from before tiers", R"({"shows": 2, "last_shown": 0})",
       {.shows = 2, .lastShown = std::nullopt, .ignored = 0, .tiers = {"personal"}}},
      {"no shows, no tiers", R"({"ignored": 2})", {.ignored = 2}},
      {"reals, texts and negatives are 0", R"({"shows": 2.5, "last_shown": "17", "ignored": -1, "tiers": []})", {}},
      {"tiers keep their texts", R"({"shows": 1, "last_shown": 5, "tiers": ["shared", 7, null]})",
       {.shows = 1, .lastShown = 5, .tiers = {"shared"}}},
      {"a tiers value that is no list", R"({"shows": 3, "tiers": "shared"})", {.shows = 3, .tiers = {"personal"}}},
      {"longer than the bound", std::string(R"({"shows": 1, "pad": ")") + std::string(5000, 'x') + "\"}", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(InviteFrequency::decode(c.text), c.read) << c.name;
  // A record from before tiers is due: never shown for its (supposed) tier, it has no last show.
  EXPECT_TRUE(InviteFrequency::decode(R"({"shows": 2, "last_shown": 0})").due(kStart, "personal"));
}

}  // namespace
}  // namespace korvel::app
