// The list of one-time slot places: row texts, which rows react, the remove buttons, the
// picker sheet closed without a choice, and screenshots in every look.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/quantity/one_time_slot_locations.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Finders match on the string's value, so a name here must equal the key the list builds. Row keys
// end in the zero-based row index: "one-time-slot-remove-1" belongs to the second row.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The country comes first and the city follows only when it adds something. An empty city must not
// leave a dangling separator, and a city state must not read "Singapore · Singapore".
TEST(OneTimeSlotRowTextTest, CountryAndCityUnlessTheyAreTheSame) {
  EXPECT_EQ(oneTimeSlotRowText({.city = "Berlin", .country = "Germany", .flag = "de"}), "Germany · Berlin");
  EXPECT_EQ(oneTimeSlotRowText({.city = "", .country = "Germany", .flag = "de"}), "Germany");
  EXPECT_EQ(oneTimeSlotRowText({.city = "Singapore", .country = "Singapore", .flag = "sg"}), "Singapore");
}

// One row of each kind when used with a fixedCount of 1: row 0 is fixed, row 1 is filled and
// editable, row 2 (nullopt) is a slot still to be filled. Changing the order or the number of rows
// breaks the indexes and the title counts the tests expect.
std::vector<std::optional<OneTimeSlotRow>> rows() {
  return {OneTimeSlotRow{.city = "Frankfurt", .country = "Germany", .flag = "de"},
          OneTimeSlotRow{.city = "Amsterdam", .country = "Netherlands", .flag = "nl"}, std::nullopt};
}

TEST(OneTimeSlotLocationsTest, FixedRowsDoNotReactAndEditableOnesPickOrRemove) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  AppScreen screen(screen_testing::screenLooks()[0]);
  std::vector<int> picks;
  std::vector<int> removals;
  screen.showBare(OneTimeSlotLocations::create({.slotRows = rows(),
                                                .fixedCount = 1,
                                                .onPick = [&](int i) { picks.push_back(i); },
                                                .onRemove = [&](int i) { removals.push_back(i); }}));
  screen.tester().pump();
  EXPECT_TRUE(ui::find::byKey(key("one-time-slots")).exists()) << "the card's key";
  // The picked number includes the fixed row: rows 0 and 1 are filled and row 2 is empty, hence 2
  // of 3.
  EXPECT_EQ(ui::find::text(screen.texts()->tr("one_time_slots_title", {{"picked", "2"}, {"count", "3"}})).count(), 1);
  EXPECT_EQ(ui::find::text("Germany · Frankfurt").count(), 1);
  EXPECT_EQ(ui::find::text(screen.texts()->tr("one_time_slot_choose")).count(), 1);
  EXPECT_FALSE(ui::find::byKey(key("one-time-slot-remove-0")).exists()) << "a fixed row has no remove button";
  ASSERT_TRUE(ui::find::byKey(key("one-time-slot-remove-1")).exists());
  EXPECT_FALSE(ui::find::byKey(key("one-time-slot-remove-2")).exists()) << "an empty row offers to add instead";

  // The two vectors are compared whole, so they also prove what did not happen. The tap on fixed
  // row 0 must record nothing, and the tap on the remove button of row 1 must not also count as a
  // pick of that row.
  screen.tester().tap(ui::find::byKey(key("one-time-slot-0")));
  screen.tester().tap(ui::find::byKey(key("one-time-slot-2")));
  screen.tester().tap(ui::find::byKey(key("one-time-slot-remove-1")));
  EXPECT_EQ(picks, std::vector<int>{2});
  EXPECT_EQ(removals, std::vector<int>{1});

  // The same rows without callbacks: the button of row 1 is still built, but its onPressed is
  // empty.
  screen.showBare(OneTimeSlotLocations::create({.slotRows = rows(), .fixedCount = 1}));
  screen.tester().pump();
  EXPECT_FALSE(screen.tester().widget<ui::IconButton>(ui::find::byKey(key("one-time-slot-remove-1"))).props.onPressed)
      << "disabled without a remove callback";
}

TEST(SlotLocationPickerTest, ClosingWithoutAChoiceAnswersNone) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  AppScreen screen(screen_testing::screenLooks()[0]);
  // The outer optional tells whether the picker has answered at all, the inner one whether the
  // answer holds a place. The shared pointer lets the completion callback and the test use the
  // same object.
  auto answer = std::make_shared<std::optional<std::optional<SlotPlaceChoice>>>();
  // An empty country list is enough, because the test closes the sheet without choosing.
  auto countries = std::make_shared<const std::vector<VpnCountry>>();
  // The builder supplies a context from inside the shown tree, which the picker needs to open over
  // it.
  screen.show(ui::Builder::create({.builder = [answer, countries](ui::BuildContext& context) {
    return ui::Center::create({.child = ui::TextButton::create(
                                   {.key = key("open"),
                                    .onPressed =
                                        [&context, answer, countries] {
                                          // The slot index is zero-based while the title counts
                                          // from one, so index 1 is expected to give n = 2 below.
                                          showSlotLocationPicker(context, countries, 1)
                                              .onComplete([answer](const auto& done) { *answer = done.value(); });
                                        },
                                    .child = ui::Text::create({.data = "open"})})});
  }}));
  screen.tester().tap(ui::find::byKey(key("open")));
  // Six frames of 100 ms give the sheet 600 ms of test time to open before its keys are looked up.
  // The same wait after the close tap lets it go away and deliver its answer.
  for (int i = 0; i < 6; ++i) screen.tester().pump(100ms);
  ASSERT_TRUE(ui::find::byKey(key(kSlotPickerKey)).exists());
  EXPECT_EQ(ui::find::text(screen.texts()->tr("one_time_slot_picker_title", {{"n", "2"}})).count(), 1);
  screen.tester().tap(ui::find::byKey(key(kSlotPickerCloseKey)));
  for (int i = 0; i < 6; ++i) screen.tester().pump(100ms);
  // This has to be an ASSERT: without an answer the next line would call value() on an empty
  // optional and throw.
  ASSERT_TRUE(answer->has_value());
  EXPECT_FALSE(answer->value().has_value());
  // Replacing the whole tree removes the page and what is left of the sheet, and idle then lets
  // outstanding work settle before the test ends.
  screen.tester().pumpWidget(ui::SizedBox::create({}));
  screen.tester().idle();
}

TEST(OneTimeSlotLocationsScreensTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {400, 360});
    // The callbacks do nothing but must be given, or the remove button would be drawn disabled in
    // the pictures.
    screen.show(ui::Padding::create(
        {.padding = ui::EdgeInsets::all(16),
         .child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                     .child = OneTimeSlotLocations::create({.slotRows = rows(),
                                                                            .fixedCount = 1,
                                                                            .onPick = [](int) {},
                                                                            .onRemove = [](int) {}})})}));
    screen.tester().pump();
    // Images can arrive after the first frame, so the screenshot has to wait for them.
    screen.waitForImages();
    screen.screenshot("one_time_slot_locations");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
