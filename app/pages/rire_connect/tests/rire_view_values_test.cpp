// The values the outside-client page draws from: the width classes at their edges, the
// entry-city labels, the device icon by OS text, the QR side and the last-seen text.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/rire_connect/view/rire_view_values.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

TEST(RireViewValuesTest, WidthClassesChangeAtTheirEdges) {
  struct Case {
    double width;
    RireLayout layout;
  };
  // 860 is the first wide width and 385 the first narrow one, so each edge is tested from both
  // sides; 1280 shows that wide continues beyond its edge.
  for (const Case& c : std::vector<Case>{{860, RireLayout::wide}, {859, RireLayout::narrow}, {385, RireLayout::narrow},
                                         {384, RireLayout::compact}, {1280, RireLayout::wide}}) {
    EXPECT_EQ(rireLayoutFor(c.width), c.layout) << c.width;
  }
}

TEST(RireViewValuesTest, EntryCitiesAreNamedByAnyOfTheirCodes) {
  struct Case {
    const char* code;
    std::optional<std::string> key;
  };
  // Letter case does not matter, and several spellings lead to one key: "MSK", "moscow" and "Mow"
  // all give rire_city_mow. An unknown code and an empty one both give no key.
  for (const Case& c : std::vector<Case>{{"MSK", "rire_city_mow"},
                                         {"moscow", "rire_city_mow"},
                                         {"Mow", "rire_city_mow"},
                                         {"spb", "rire_city_led"},
                                         {"LED", "rire_city_led"},
                                         {"nsk", "rire_city_ovb"},
                                         {"ovb", "rire_city_ovb"},
                                         {"kzn", std::nullopt},
                                         {"", std::nullopt}}) {
    EXPECT_EQ(rireCityLabelKey(c.code), c.key) << c.code;
  }
  const RireRoutesSummary fixed = rireFixedRoutes();
  EXPECT_EQ(fixed.entryCities, (std::vector<std::string>{"mow", "led", "ovb"}));
  EXPECT_EQ(fixed.exitCountries, (std::vector<std::string>{"DE", "NL", "FI", "US", "TR", "RU"}));
  // Three entry cities with six exit countries would make 18 pairs; the fixed total is 14, so it
  // cannot be computed from the two lists.
  EXPECT_EQ(fixed.totalRoutes, 14) << "not every pairing";
}

TEST(RireViewValuesTest, TheDeviceIconFollowsTheFirstMatchingOsTest) {
  struct Case {
    const char* os;
    RireDeviceKind kind;
  };
  // The order of the tests shows where a text fits more than one kind: "Android TV" must come out
  // as a smartphone, so Android is matched ahead of television. "watchOS" and the empty text match
  // nothing and fall to other.
  for (const Case& c : std::vector<Case>{{"iOS 17", RireDeviceKind::phone},
                                         {"iPhone", RireDeviceKind::phone},
                                         {"iPadOS", RireDeviceKind::tablet},
                                         {"Android TV", RireDeviceKind::smartphone},
                                         {"tvOS", RireDeviceKind::television},
                                         {"macOS", RireDeviceKind::laptop},
                                         {"Windows 11", RireDeviceKind::laptop},
                                         {"Ubuntu Linux", RireDeviceKind::laptop},
                                         {"watchOS", RireDeviceKind::other},
                                         {"", RireDeviceKind::other}}) {
    EXPECT_EQ(rireDeviceKind(c.os), c.kind) << c.os;
  }
}

TEST(RireViewValuesTest, TheQrSideFitsThePanelWithinItsBounds) {
  struct Case {
    double width;
    bool compact;
    double side;
  };
  // The cases fit the width less 48, kept between 112 and a maximum of 176, or 152 when compact.
  // 200 gives 152 and 170 gives 122; 140 would give 92 and is raised to 112; 600 is cut to the
  // maximum.
  for (const Case& c : std::vector<Case>{{200, true, 152}, {200, false, 152}, {140, false, 112}, {140, true, 112},
                                         {600, false, 176}, {600, true, 152}, {170, false, 122}}) {
    EXPECT_EQ(rireQrSide(c.width, c.compact), c.side) << c.width << " " << c.compact;
  }
}

TEST(RireViewValuesTest, LastSeenIsMonthDayAndTwentyFourHourTime) {
  // A device with no last-seen time has an empty text, not a placeholder.
  EXPECT_EQ(rireLastSeenText(std::nullopt, "en"), "");
  // The parts are looked for one by one, so the test does not fix the whole wording. A 12-hour
  // clock would mark a morning time with AM, which is why the last check wants it absent.
  const std::string text = rireLastSeenText(time::parseIso8601("2026-12-28T10:05:00Z"), "en");
  EXPECT_NE(text.find("Dec"), std::string::npos) << text;
  EXPECT_NE(text.find("28"), std::string::npos) << text;
  EXPECT_NE(text.find(", "), std::string::npos) << text;
  EXPECT_EQ(text.find("AM"), std::string::npos) << "24-hour clock: " << text;
}

}  // namespace
}  // namespace korvel::app
