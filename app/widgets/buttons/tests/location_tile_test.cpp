/*
 * Checks the location tile at three levels: its plain decisions about badge and details line, its
 * layout and presses in a widget tester, and its drawn look on a screenshot screen. The first two
 * tests call a bare tile directly, from tables whose failures print the title or case name. The
 * widget tests share a fixture that owns a tester, an executor scope and two press counters. The
 * last test shows five tiles once for each look and ends each pass with an empty box.
 */
#include "app/widgets/buttons/location_tile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/badges.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

// Builds the tile as a plain object rather than through create(), so badge(), badgeLetter() and
// details() can be called with no tester or build context.
LocationTile tile(LocationTileProps props) { return LocationTile(std::move(props)); }

TEST(LocationTileBadge, FlagThenServerThenLetter) {
  const struct {
    std::string title;
    std::optional<std::string> code;
    LocationTileBadge badge;
    const char* letter;
  } cases[] = {
      {"Germany", "de", LocationTileBadge::flag, "G"},
      {"203.0.113.7", std::nullopt, LocationTileBadge::server, "2"},
      {" 10.0.0.1", "deu", LocationTileBadge::server, "1"},  // three letters are no flag
      {"Berlin", std::nullopt, LocationTileBadge::letter, "B"},
      {"  österreich ", "", LocationTileBadge::letter, "Ö"},
      {"", std::nullopt, LocationTileBadge::letter, "?"},
      {"   ", "a", LocationTileBadge::letter, "?"},
  };
  for (const auto& c : cases) {
    const LocationTile t = tile({.title = c.title, .countryCode = c.code});
    EXPECT_EQ(t.badge(), c.badge) << c.title;
    // The letter is checked on flag and server rows too, since badgeLetter() answers independently
    // of badge(). "ö" takes two bytes in UTF-8, so upper-casing a single byte would not give the
    // expected "Ö".
    EXPECT_EQ(t.badgeLetter(), c.letter) << c.title;
  }
}

TEST(LocationTileDetailsLine, PlaceEntryAndStatus) {
  using D = LocationTileDetails;
  // keepStatusWhole is expected where an entry line and a status are both present: "Berlin" with
  // "1 h" sets it, while "Paris" with "20 min", or "Paris" with "Berlin" and no status, does not.
  // Strings of spaces count as absent.
  const struct {
    const char* name;
    std::optional<std::string> city, entry, status;
    std::optional<D> details;
    const char* text;
  } cases[] = {
      {"city and status", "Paris", std::nullopt, "20 min", D{"Paris", "20 min", false}, "Paris  \u00b7  20 min"},
      {"all three: the status stays whole", " Paris ", "Berlin", "20 min", D{"Paris \u00b7 Berlin", "20 min", true},
       "Paris \u00b7 Berlin  \u00b7  20 min"},
      {"an entry line without a city", std::nullopt, "Berlin", "1 h", D{"Berlin", "1 h", true}, "Berlin  \u00b7  1 h"},
      {"city and entry line only", "Paris", "Berlin", std::nullopt, D{"Paris \u00b7 Berlin", "", false},
       "Paris \u00b7 Berlin"},
      {"only a status", std::nullopt, std::nullopt, "20 min", D{"", "20 min", false}, "20 min"},
      {"only a city", "Oslo", "  ", "", D{"Oslo", "", false}, "Oslo"},
      {"only spaces everywhere", "  ", " ", "   ", std::nullopt, ""},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const std::optional<D> d = tile({.title = "France", .city = c.city, .entryLine = c.entry, .statusText = c.status}).details();
    // Compares two optionals, so an expected nullopt is matched by a missing value and not by
    // details holding two empty strings.
    EXPECT_EQ(d, c.details) << c.name;
    if (d) {
      EXPECT_EQ(d->text(), c.text) << c.name;
    }
  }
}

class LocationTileWidget : public ::testing::Test {
 protected:
  void show(ui::WidgetPtr child) {
    // The chip's text is supplied here as "Split", which lets the tests find the chip without
    // depending on the program's real wording.
    tester.pumpWidget(ui::Localizations::create({.localizations = widget_testing::texts({{"split_tunneling_chip", "Split"}}),
                                                 .child = ui::Column::create({.children = {std::move(child)}})}));
  }

  // The tester must stay above the scope, which is built from its executor. Members are destroyed
  // in reverse order, so the scope ends while the executor still exists.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {360, 640}}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  int presses = 0;
  int trailingPresses = 0;
};

TEST_F(LocationTileWidget, FullWidthAtLeast55HighAndPressable) {
  show(LocationTile::create({.title = "Germany", .city = "Frankfurt", .countryCode = "de",
                             .onPressed = [this] { ++presses; }}));
  const ui::Rect r = tester.getRect(find::byType<LocationTile>());
  EXPECT_EQ(r.width(), 360);
  EXPECT_GE(r.height(), LocationTile::kMinHeight);
  EXPECT_EQ(find::text("Germany").count(), 1u);
  // With a city and no status the details line is the bare city, without a separator.
  EXPECT_EQ(find::text("Frankfurt").count(), 1u);
  EXPECT_EQ(find::text("Split").count(), 0u);
  EXPECT_EQ(find::byType<ServicePlaceFlag>().count(), 1u);
  // Taps the title's text rather than the tile itself, which shows that a press on a child reaches
  // the row's handler.
  tester.tap(find::text("Germany"));
  EXPECT_EQ(presses, 1);
}

TEST_F(LocationTileWidget, TheEndButtonOnlyWithAnImageAndItsOwnAction) {
  const auto make = [this](std::optional<std::string> icon) {
    return LocationTile::create({.title = "Germany", .onPressed = [this] { ++presses; },
                                 .onTrailingPressed = [this] { ++trailingPresses; }, .trailingIcon = std::move(icon)});
  };
  show(make("assets/images/buttons/share.png"));
  // With the right edge at 360 the tap lands at x = 360 - 16 - 20 = 324, the middle of a button
  // reaching from 304 to 344.
  const ui::Rect r = tester.getRect(find::byType<LocationTile>());
  // The end button: 40 wide, inside the tile's 16-unit padding.
  tester.tapAt({r.right - 16 - 20, r.center().dy});
  EXPECT_EQ(trailingPresses, 1);
  EXPECT_EQ(presses, 0) << "the end button's press is its own";

  // The counters are not reset between the two halves. The same point now belongs to the row, so
  // trailingPresses stays at 1 and presses goes from 0 to 1.
  show(make(std::nullopt));
  tester.tapAt({r.right - 16 - 20, r.center().dy});
  EXPECT_EQ(trailingPresses, 1);
  EXPECT_EQ(presses, 1) << "without an image the whole row is the tile";
}

TEST_F(LocationTileWidget, SplitChipAndAStatusThatStaysWhole) {
  const std::string longPlace = "A very long place name that cannot fit in one narrow line at all, however it is cut";
  show(LocationTile::create({.title = "France", .city = longPlace, .entryLine = "Berlin", .splitTunneling = true,
                             .statusText = "20 min"}));
  EXPECT_EQ(find::text("Split").count(), 1u);
  // An assertion that stops the test, because the rectangles below are meaningless without this
  // text. The separator is part of the status's own text here, so it is not cut with the place.
  ASSERT_EQ(find::text("  \u00b7  20 min").count(), 1u);
  const ui::Rect tileRect = tester.getRect(find::byType<LocationTile>());
  const ui::Rect status = tester.getRect(find::text("  \u00b7  20 min"));
  const ui::Rect place = tester.getRect(find::text(longPlace + " \u00b7 Berlin"));
  EXPECT_LE(status.right, tileRect.right);
  // The half unit allows for rounding where the two texts meet.
  EXPECT_LE(place.right, status.left + 0.5) << "the place gives way to the status";
  EXPECT_GT(status.width(), 30) << "the status keeps its width";

  show(LocationTile::create({.title = "France", .city = "Paris", .statusText = "20 min"}));
  EXPECT_EQ(find::text("Paris  \u00b7  20 min").count(), 1u) << "one line without an entry line";
}

// The tile as people see it, in every look: a flag, a server badge, a letter badge, the
// split chip, the end button and the details line in both of its forms.
TEST(LocationTileScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look, {400, 420});
    const auto& texts = *screen.texts();
    const std::string minutes = look.language == "ar" ? "٢٠ دقيقة" : "20 min";
    // In order: a flag with city and status; a server badge with the end button; a letter badge
    // with the chip and no details line; a place too long for the row beside a whole status; and
    // an empty title, which gives the "?" badge.
    ui::WidgetList tiles = {
        LocationTile::create({.title = look.language == "ar" ? "ألمانيا" : "Germany",
                              .city = look.language == "ar" ? "فرانكفورت" : "Frankfurt", .countryCode = "de",
                              .statusText = minutes, .onPressed = [] {}}),
        LocationTile::create({.title = "203.0.113.7", .city = texts.tr("no_name"), .onPressed = [] {},
                              .onTrailingPressed = [] {}, .trailingIcon = "assets/images/buttons/share.png"}),
        LocationTile::create({.title = "Berlin", .splitTunneling = true, .onPressed = [] {}}),
        LocationTile::create({.title = look.language == "ar" ? "فرنسا" : "France",
                              .city = "Paris, Île-de-France, a long way from the entry", .entryLine = "Berlin",
                              .countryCode = "fr", .splitTunneling = true, .statusText = minutes, .onPressed = [] {}}),
        LocationTile::create({.title = "", .statusText = minutes, .onPressed = [] {}}),
    };
    screen.show(ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.vertical = 12}),
                                     .child = ui::Column::create({.children = std::move(tiles)})}));
    screen.tester().pump();
    screen.waitForImages();
    EXPECT_EQ(find::byType<LocationTile>().count(), 5u);
    screen.screenshot("location_tile");
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
