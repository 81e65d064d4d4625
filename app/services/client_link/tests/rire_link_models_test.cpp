// The outside-client link models read from the backend's answer: every member missing,
// hostile values of every type, the derived texts, and the one shape that makes the whole
// answer unreadable.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/client_link/rire_hwid_device.h"
#include "app/services/client_link/rire_link_format_exception.h"
#include "app/services/client_link/rire_routes_summary.h"
#include "app/services/client_link/rire_sub_link.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// Unwraps the bounded reader's result directly, so the texts here must be valid JSON of at most 64
// KiB.
json::Json parse(const std::string& text) { return json::readBounded(text, 64 * 1024).value(); }

TEST(RireSubLinkTest, ReadsEachMemberLenientlyWithItsDefault) {
  struct Case {
    const char* name;
    std::string data;
    std::string deeplink;
    std::int64_t tokenVersion;
    std::int64_t hwidLimit;
    std::int64_t hwidUsed;
    std::size_t devices;
    bool x2;
    std::optional<std::string> upgrade;
  };
  // Numbers are read from texts and cut to whole ones, so 4.9 gives 4 and "3" gives 3. In the
  // devices row 7, "x" and null are skipped, which leaves 3 devices, and since "many" is no number
  // the used count falls back to those 3. A limit of true is not read as 1 but gives 0.
  const std::vector<Case> cases = {
      {"nothing at all", "{}", "", 1, 0, 0, 0, false, std::nullopt},
      {"only the address", R"({"rire_url":" https://s.test/a "})", "rire://add/https://s.test/a", 1, 0, 0, 0, false, std::nullopt},
      {"the backend's own deep link wins", R"({"rire_url":"u","rire_deeplink":" rire://x "})", "rire://x", 1, 0, 0, 0, false, std::nullopt},
      {"numbers as texts and reals", R"({"token_version":"3","hwid_limit":4.9,"hwid_used":"2"})", "", 3, 4, 2, 0, false, std::nullopt},
      {"devices counted when there is no count",
       R"({"devices":[{"id":1},{"id":2},7,"x",null,{"id":3}],"hwid_used":"many"})", "", 1, 0, 3, 3, false, std::nullopt},
      {"devices that are not a list", R"({"devices":{"id":1},"hwid_limit":true})", "", 1, 0, 0, 0, false, std::nullopt},
      {"flags only for the literal true", R"({"multi_route_x2":"true","can_upgrade_x2":1})", "", 1, 0, 0, 0, false, std::nullopt},
      {"the literal true", R"({"multi_route_x2":true})", "", 1, 0, 0, 0, true, std::nullopt},
      {"a blank upgrade address is none", R"({"upgrade_checkout_url":"  "})", "", 1, 0, 0, 0, false, std::nullopt},
      {"an upgrade address trimmed", R"({"upgrade_checkout_url":" https://p.test/u "})", "", 1, 0, 0, 0, false, "https://p.test/u"},
      {"nulls everywhere",
       R"({"rire_url":null,"rire_deeplink":null,"token_version":null,"hwid_used":null,"devices":null,"routes_summary":null})", "", 1,
       0, 0, 0, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const RireSubLink link = RireSubLink::fromJson(parse(c.data));
    EXPECT_EQ(link.rireDeeplink, c.deeplink) << c.name;
    EXPECT_EQ(link.tokenVersion, c.tokenVersion) << c.name;
    EXPECT_EQ(link.hwidLimit, c.hwidLimit) << c.name;
    EXPECT_EQ(link.hwidUsed, c.hwidUsed) << c.name;
    EXPECT_EQ(link.devices.size(), c.devices) << c.name;
    EXPECT_EQ(link.multiRouteX2, c.x2) << c.name;
    // No row sends a literal true for this flag; the number 1 in one of them must not count as
    // true.
    EXPECT_FALSE(link.canUpgradeX2) << c.name;
    EXPECT_EQ(link.upgradeCheckoutUrl, c.upgrade) << c.name;
    EXPECT_FALSE(link.routesSummary.has_value()) << c.name;
  }
  // A root that is not an object gives a default link and does not throw, unlike a malformed list
  // inside the routes summary.
  EXPECT_EQ(RireSubLink::fromJson(parse("[1]")), RireSubLink{}) << "not an object";
  EXPECT_EQ(RireSubLink::fromJson(parse(R"({"service_id":42,"token":" t "})")).serviceId, "42") << "a number's text";
}

TEST(RireSubLinkTest, ACopyWithNewDevicesKeepsEverythingElse) {
  const RireSubLink link = RireSubLink::fromJson(parse(
      R"({"service_id":"s","token":"t","token_version":2,"sub_url":"a","rire_url":"b","multi_route_x2":true,
          "can_upgrade_x2":true,"hwid_limit":5,"devices":[{"id":1},{"id":2}],"routes_summary":{"exit_countries":["de"]},
          "upgrade_checkout_url":"https://u.test"})"));
  // The used count is passed next to the devices and is not worked out from them by the caller's
  // choice of list, so both have to be given together. Comparing whole links means that any other
  // member lost in the copy fails the test.
  const RireSubLink copy = link.copyWith({link.devices[1]}, 1);
  RireSubLink expected = link;
  expected.devices = {link.devices[1]};
  expected.hwidUsed = 1;
  EXPECT_EQ(copy, expected);
}

TEST(RireRoutesSummaryTest, ListsAreCleanedAndTheTotalFallsBackToThePairings) {
  struct Case {
    std::string data;
    std::vector<std::string> entries;
    std::vector<std::string> exits;
    std::int64_t total;
  };
  // Without a usable total it is entries times exits: 2 cities and 3 countries give 6. An empty
  // city list counts as one entry, so 2 countries alone give 2, while no countries give 0. Cities
  // are lowercased and countries uppercased after trimming; blanks and nulls are dropped, and 7
  // and true become texts.
  const std::vector<Case> cases = {
      {R"({"entry_cities":["a","b"],"exit_countries":["x","y","z"]})", {"a", "b"}, {"X", "Y", "Z"}, 6},
      {R"({"exit_countries":["x","y"]})", {}, {"X", "Y"}, 2},
      {R"({"entry_cities":["a","b"],"exit_countries":null})", {"a", "b"}, {}, 0},
      {R"({"entry_cities":[" MOW ","", "  ", 7, null],"exit_countries":[" de",true],"total_routes":"14"})", {"mow", "7"}, {"DE", "TRUE"}, 14},
      {R"({"entry_cities":["a"],"exit_countries":["b"],"total_routes":"lots"})", {"a"}, {"B"}, 1},
      {R"({"total_routes":3.7})", {}, {}, 3},
  };
  for (const Case& c : cases) {
    const RireRoutesSummary s = RireRoutesSummary::fromJson(parse(c.data));
    EXPECT_EQ(s.entryCities, c.entries) << c.data;
    EXPECT_EQ(s.exitCountries, c.exits) << c.data;
    EXPECT_EQ(s.totalRoutes, c.total) << c.data;
  }
  // The total of 9 differs from the 1 that the pairings would give, so this also shows that a
  // stated total survives the way back to JSON.
  const RireRoutesSummary s = RireRoutesSummary::fromJson(parse(R"({"entry_cities":["a"],"exit_countries":["B"],"total_routes":9})"));
  EXPECT_EQ(s.toJson(), parse(R"({"entry_cities":["a"],"exit_countries":["B"],"total_routes":9})"));
}

TEST(RireRoutesSummaryTest, ACityOrCountryListThatIsNoListMakesTheLinkUnreadable) {
  // A text, an object and even 0 are refused where a list belongs, although a null list is
  // accepted as empty. The exception leaves RireSubLink::fromJson, so one bad list costs the whole
  // link.
  for (const char* data : {R"({"routes_summary":{"entry_cities":"mow"}})", R"({"routes_summary":{"exit_countries":{"de":1}}})",
                           R"({"routes_summary":{"exit_countries":0}})"}) {
    EXPECT_THROW(RireSubLink::fromJson(parse(data)), RireLinkFormatException) << data;
  }
  // The strictness applies to the lists alone: a summary that is itself of the wrong type is
  // dropped and the link stays readable.
  EXPECT_FALSE(RireSubLink::fromJson(parse(R"({"routes_summary":["mow"]})")).routesSummary.has_value()) << "a summary that is no object";
}

TEST(RireHwidDeviceTest, TitlesLabelsAndDatesComeFromWhatTheDeviceSays) {
  struct Case {
    std::string data;
    std::string title;
    std::string label;
    bool seen;
  };
  // The title is the trimmed model, then the system's name, then "Device #" with the id, where 4.8
  // gives 4 and the text "x" gives 0. A version without a system name gives no label. The date is
  // not trimmed, so one leading space is enough to leave it unset.
  const std::vector<Case> cases = {
      {R"({"id":7,"device_model":" Pixel 8 ","device_os":"Android","os_version":"14"})", "Pixel 8", "Android 14", false},
      {R"({"id":"8","device_os":"iOS","last_seen_at":"2026-12-28T10:00:00Z"})", "iOS", "iOS", true},
      {R"({"id":9,"os_version":"11"})", "Device #9", "", false},
      {R"({"id":"x","last_seen_at":" 2026-12-28T10:00:00Z"})", "Device #0", "", false},
      {R"({"id":4.8,"last_seen_at":"yesterday"})", "Device #4", "", false},
      {R"({"id":5,"last_seen_at":12})", "Device #5", "", false},
  };
  for (const Case& c : cases) {
    const RireHwidDevice d = RireHwidDevice::fromJson(parse(c.data));
    EXPECT_EQ(d.displayTitle(), c.title) << c.data;
    EXPECT_EQ(d.osLabel(), c.label) << c.data;
    EXPECT_EQ(d.lastSeenAt.has_value(), c.seen) << c.data;
  }
  // 13:00 at +03:00 is the instant 10:00 UTC. It is written back in UTC with milliseconds, so the
  // text changes while the instant does not.
  const RireHwidDevice seen = RireHwidDevice::fromJson(parse(R"({"id":2,"device_os":"iOS","last_seen_at":"2026-12-28T13:00:00+03:00"})"));
  EXPECT_EQ(seen.lastSeenAt, time::parseIso8601("2026-12-28T10:00:00Z"));
  EXPECT_EQ(seen.toJson(), parse(R"({"id":2,"device_os":"iOS","os_version":"","device_model":"","last_seen_at":"2026-12-28T10:00:00.000Z"})"));
  // An unknown date is left out of the JSON entirely and is not written as null.
  EXPECT_FALSE(RireHwidDevice::fromJson(parse(R"({"id":2})")).toJson().contains("last_seen_at"));
}

}  // namespace
}  // namespace korvel::app
