// The split destination field, the destination picker and the preset picker through the
// widget tester, English and Arabic at ratio 1 and 2: what the field shows for its value,
// the placeholder of an unchosen field, the picker's search above seven choices, the gear
// of enabled service rows, disabled rows, and the preset picker's search and pickable rows.
// Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/split_pickers/split_destination.h"
#include "app/widgets/split_pickers/split_destination_field.h"
#include "app/widgets/split_pickers/split_destination_picker.h"
#include "app/widgets/split_pickers/split_preset_picker.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/material/text_input/search_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Keys match by the string they hold, not by object: a field built with key("entry") is found
// later through a second key("entry").
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Builds a service from JSON text. The parse result is unwrapped unchecked, so the text given here
// has to be valid JSON.
ActiveServicePtr service(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

// Rows as the location split page builds them for a rule: direct, block, a missing exit, the
// entry, another service with a down exit, a guest seat.
SplitDestinationList ruleRows() {
  // The order counts: "direct" comes first because an unknown value falls back to the first row.
  // Each later row isolates one reason for a gear to be missing: 999 has no service, 103 is
  // enabled with a service, and 104 has a service but is disabled. Six rows also keep the list
  // short enough to have no search.
  return {
      {.value = "direct", .label = "Directly", .icon = AppIcons::arrowUpward, .hint = "Bypasses the VPN"},
      {.value = "block", .label = "Block", .icon = AppIcons::block, .danger = true, .hint = "Will not open"},
      {.value = "999", .label = "Unavailable location", .icon = AppIcons::helpOutline, .enabled = false,
       .warning = "This service is no longer on your account"},
      {.value = "101", .label = "Netherlands · Amsterdam", .icon = AppIcons::globe, .hint = "Stays in the tunnel",
       .service = service(R"({"id":"101","location":"Amsterdam, NL","flag":"nl"})")},
      {.value = "103", .label = "Germany · Berlin", .icon = AppIcons::globe,
       .warning = "Berlin is unavailable: this traffic goes another way",
       .service = service(R"({"id":"103","location":"Berlin, DE","flag":"de"})")},
      {.value = "104", .label = "France · Paris", .icon = AppIcons::people, .enabled = false, .hint = "A shared seat",
       .service = service(R"({"id":"104","location":"Paris, FR","flag":"fr","access":"guest"})")},
  };
}

// Holds the one live screen and a record of what the callbacks reported. Tests that loop over
// looks replace the screen in each round, while the two vectors live as long as the fixture and
// keep their contents until a test clears them.
class SplitPickersTest : public ::testing::Test {
 protected:
  // Stacks the children in a padded column on a fresh screen and lets it settle, so a test can use
  // finders right after the call.
  void show(const ScreenLook& look, ui::WidgetList children, ui::Size size = {420, 720}) {
    // One screen at a time: each puts its loop in place and takes it away when it goes.
    screen.reset();
    // make_unique builds the new screen before the assignment would drop the old one, so without
    // the separate reset above two screens would exist for a moment.
    screen = std::make_unique<AppScreen>(look, size);
    screen->show(ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                      .child = ui::Column::create({.children = std::move(children)})}));
    screen->tester().pumpAndSettle();
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).exists(); }
  // Settles after the tap, so a sheet that opens or closes has finished moving before the next
  // check looks for it.
  void tap(const std::string& k) {
    screen->tester().tap(find::byKey(key(k)));
    screen->tester().pumpAndSettle();
  }
  // Reads the texts of the current screen, so an expected string follows the language of the look
  // under test. It needs a screen to be in place.
  std::string tr(const std::string& k) { return screen->texts()->tr(k); }

  std::unique_ptr<AppScreen> screen;
  // Values passed to onChanged, in order of arrival, so one comparison shows both what was picked
  // and that nothing else was.
  std::vector<std::string> changes;
  // Ids of the services whose gear was tapped, in order.
  std::vector<std::string> settingsOpened;
};

TEST_F(SplitPickersTest, TheFieldShowsItsChoiceOrThePlaceholderAndPicksThroughTheSheet) {
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // The fixture is shared by all rounds of the loop. Without the two clears the second look
    // would compare {"block", "block"} with {"block"} and fail.
    changes.clear();
    settingsOpened.clear();
    const SplitDestinationList rows = ruleRows();
    auto onChanged = [this](const std::string& v) { changes.push_back(v); };
    auto onSettings = [this](const ActiveServicePtr& s) { settingsOpened.push_back(s->id()); };
    // All six fields share the same rows and differ in value and flags. "555" matches no row,
    // "103" is a row with a warning, and the two empty values are marked notChosen. Of the six,
    // "entry" is the one that is opened, and it names 103 as the service whose settings the user
    // came from.
    show(look, {SplitDestinationField::create({.key = key("unknown"), .choices = rows, .value = "555", .onChanged = onChanged}),
                ui::SizedBox::create({.height = 12}),
                SplitDestinationField::create({.key = key("down"), .choices = rows, .value = "103"}),
                ui::SizedBox::create({.height = 12}),
                SplitDestinationField::create({.key = key("blocked"), .choices = rows, .value = "block"}),
                ui::SizedBox::create({.height = 12}),
                SplitDestinationField::create({.key = key("unchosen"), .choices = rows, .value = "", .notChosen = true}),
                ui::SizedBox::create({.height = 12}),
                SplitDestinationField::create(
                    {.key = key("highlighted"), .choices = rows, .value = "", .notChosen = true, .highlight = true}),
                ui::SizedBox::create({.height = 12}),
                SplitDestinationField::create({.key = key("entry"),
                                               .choices = rows,
                                               .value = "101",
                                               .onChanged = onChanged,
                                               .onOpenSettings = onSettings,
                                               .settingsServiceId = std::string("103")})});
    EXPECT_TRUE(find::descendant(find::byKey(key("unknown")), find::text("Directly")).exists())
        << "a value no choice has shows the first choice";
    // The closed field has to carry the row's warning too, so the user sees the problem without
    // opening the sheet.
    EXPECT_TRUE(find::descendant(find::byKey(key("down")), find::text("Berlin is unavailable: this traffic goes another way")).exists());
    // The two unchosen fields differ by highlight alone: a plain one invites a choice, a
    // highlighted one says that none was made.
    EXPECT_TRUE(find::descendant(find::byKey(key("unchosen")), find::text(tr("location_split_choose_destination"))).exists());
    EXPECT_TRUE(find::descendant(find::byKey(key("highlighted")), find::text(tr("location_split_not_chosen"))).exists());
    // Images load apart from layout, so settling is not enough before a screenshot.
    screen->waitForImages();
    screen->screenshot("split_destination_fields");

    tap("entry");
    // An assertion that ends the test, since every step below taps inside the open sheet.
    ASSERT_TRUE(find::byType<SplitDestinationPicker>().exists());
    EXPECT_TRUE(find::text(tr("location_split_pick_destination")).exists());
    EXPECT_FALSE(shows(SplitDestinationPicker::kSearchKey)) << "six choices: no search";
    // The gear: enabled service rows, except the service whose settings opened the page.
    EXPECT_TRUE(shows("split-exit-gear-101"));
    // Row 103 is enabled and has a service, so settingsServiceId is the sole reason for its gear
    // to be absent.
    EXPECT_FALSE(shows("split-exit-gear-103")) << "the settings service";
    // Row 104 has a service and is not the settings service, so here the missing gear comes from
    // enabled = false.
    EXPECT_FALSE(shows("split-exit-gear-104")) << "a disabled row";
    screen->waitForImages();
    screen->screenshot("split_destination_picker");
    // The gear lies within a row, yet its tap must reach onOpenSettings alone. That it does not
    // also pick 101 is proved further down, where changes holds nothing but "block".
    tap("split-exit-gear-101");
    EXPECT_EQ(settingsOpened, std::vector<std::string>{"101"});
    EXPECT_TRUE(find::byType<SplitDestinationPicker>().exists()) << "the sheet stays open";
    tap("split-destination-row-104");
    EXPECT_TRUE(find::byType<SplitDestinationPicker>().exists()) << "a disabled row cannot be picked";
    // An enabled row closes the sheet and reports its value in one tap.
    tap("split-destination-row-block");
    EXPECT_FALSE(find::byType<SplitDestinationPicker>().exists());
    // Comparing the whole list covers the earlier taps as well: neither the gear of 101 nor the
    // disabled row 104 may have added an entry.
    EXPECT_EQ(changes, std::vector<std::string>{"block"});
    // The callback just records the value and the field is not rebuilt with it, so the sheet opens
    // again from the value "101".
    tap("entry");
    tap(SplitDestinationPicker::kCloseKey);
    EXPECT_EQ(changes.size(), 1u) << "closing picks nothing";
  }
}

TEST_F(SplitPickersTest, TheSearchAppearsWithEightChoicesAndFiltersInAnyCase) {
  // Seven and eight stand on either side of the limit: seven choices show no search field, eight
  // do.
  for (const std::size_t count : {7u, 8u}) {
    SCOPED_TRACE(count);
    SplitDestinationList rows;
    // Gives the values "200", "201" and so on. Index 3 becomes value "203" with the label
    // "Helsinki Nord", and the others read "Place 0", "Place 1" and so on, so a search for part of
    // "Helsinki" can match one row only.
    for (std::size_t i = 0; i < count; ++i) {
      rows.push_back({.value = std::to_string(200 + i),
                      .label = i == 3 ? "Helsinki Nord" : "Place " + std::to_string(i),
                      .icon = AppIcons::globe});
    }
    show({"en", 1}, {SplitDestinationField::create({.key = key("field"), .choices = rows, .value = "200"})});
    tap("field");
    EXPECT_EQ(shows(SplitDestinationPicker::kSearchKey), count == 8);
    // With seven choices there is no field to type into, so the filter part runs for eight only.
    if (count != 8) continue;
    // The mixed case differs from the label in several letters, so the match holds only if case is
    // ignored.
    screen->tester().enterText(find::byKey(key(SplitDestinationPicker::kSearchKey)), "hELSin");
    screen->tester().pumpAndSettle();
    EXPECT_TRUE(shows("split-destination-row-203"));
    EXPECT_FALSE(shows("split-destination-row-200"));
  }
}

// The flag is trimmed and lowercased, then accepted only at two letters: " NL " gives "nl", while
// "nld", "x" and an empty flag give none.
TEST(SplitDestinationRecord, FlagsAreTwoLetterCodesOnly) {
  struct Case {
    const char* flag;
    std::optional<std::string> expected;
  } cases[] = {{" NL ", "nl"}, {"de", "de"}, {"", std::nullopt}, {"nld", std::nullopt}, {"x", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // The flag is pasted into the JSON text as it is, so a case must not contain quotes or
    // backslashes. For "de" the text becomes {"id":"1","flag":"de"}.
    EXPECT_EQ(splitDestinationFlagOf(*service(std::string(R"({"id":"1","flag":")") + c.flag + "\"}")), c.expected);
  }
}

// One preset of each kind the picker treats differently: a custom one that lists its own targets,
// a catalogue one with a network count and translated names, and a catalogue one with a count of
// zero. Tests refer to them by index, so new presets belong at the end, and the case with the
// empty search then needs their ids too.
std::vector<TrafficPreset> presets() {
  return {TrafficPreset::fromJson(json::parse(R"({"id":"custom:1","name":"My shops","domains":["a.example","b.example"],
                                                  "networks":["10.0.0.0/8"]})").value()),
          TrafficPreset::fromJson(json::parse(R"({"id":"streaming","name":"Streaming","names":{"ru":"Видео","ar":"بث"},
                                                  "network_count":12})").value()),
          TrafficPreset::fromJson(json::parse(R"({"id":"banking","name":"Banking","network_count":0})").value())};
}

// An empty search keeps every preset in its original order. "видео" finds the translated name
// "Видео", which needs case folding beyond ASCII, and "custom:" can match only through the id, as
// the name is "My shops".
TEST(SplitPresetSearch, MatchesNameTranslatedNamesAndId) {
  struct Case {
    const char* search;
    std::vector<std::string> ids;
  } cases[] = {{"", {"custom:1", "streaming", "banking"}}, {"видео", {"streaming"}}, {"STREAM", {"streaming"}},
               {"custom:", {"custom:1"}}, {"nothing", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    std::vector<std::string> ids;
    // Ids are collected in result order and compared as a list, so a change of order fails as well
    // as a missing match.
    for (const TrafficPreset& p : splitPresetsMatching(presets(), c.search)) ids.push_back(p.id);
    EXPECT_EQ(ids, c.ids);
  }
  // The custom preset carries no network_count but is pickable through its own targets. For
  // catalogue presets the count decides: 12 can be picked, 0 cannot.
  EXPECT_TRUE(splitPresetPickable(presets()[0]));
  EXPECT_TRUE(splitPresetPickable(presets()[1]));
  EXPECT_FALSE(splitPresetPickable(presets()[2])) << "a catalogue preset without networks";
}

// The counts take the language's plural form: one network is no "1 networks".
TEST_F(SplitPickersTest, ThePresetPickerCountsInTheLanguagesPluralForm) {
  // One domain makes "1 target", and the counts 1 and 2 make the network lines. Two matters for
  // Arabic, which has a dual form: the expected word stands alone, without a digit. The list is
  // captured by reference below, so it is declared outside the loop.
  const std::vector<TrafficPreset> single = {
      TrafficPreset::fromJson(json::parse(R"({"id":"custom:2","name":"One site","domains":["a.example"]})").value()),
      TrafficPreset::fromJson(json::parse(R"({"id":"gaming","name":"Gaming","network_count":1})").value()),
      TrafficPreset::fromJson(json::parse(R"({"id":"news","name":"News","network_count":2})").value())};
  struct Case {
    const char* language;
    std::vector<std::string> shown;
  } cases[] = {{"en", {"1 target", "1 network", "2 networks"}}, {"ar", {"هدف واحد", "شبكة واحدة", "شبكتان"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    screen.reset();
    screen = std::make_unique<AppScreen>(ScreenLook{c.language, 1}, ui::Size{420, 720});
    // The Builder supplies a context from inside the app's tree, which pickSplitPreset needs to
    // open its sheet.
    screen->show(ui::Builder::create({.builder = [&single](ui::BuildContext& context) -> ui::WidgetPtr {
      // The box draws nothing, so opaque hit testing is what makes its empty area take the tap.
      return ui::GestureDetector::create({.key = key("open"),
                                          .onTap = [&single, &context] { pickSplitPreset(context, single); },
                                          .behavior = ui::HitTestBehavior::opaque,
                                          .child = ui::SizedBox::create({.width = 200, .height = 60})});
    }}));
    screen->tester().pumpAndSettle();
    tap("open");
    for (const std::string& text : c.shown) EXPECT_TRUE(find::text(text).exists()) << text;
    // The language is a char pointer, so it is wrapped in a string to compare the text and not the
    // address.
    if (std::string(c.language) == "ar") screen->screenshot("split_preset_picker_single_counts");
  }
}

TEST_F(SplitPickersTest, ThePresetPickerOffersPickablePresetsAndReturnsTheId) {
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Two levels of optional keep two questions apart: the outer one is set once the picker has
    // completed, the inner one is the id it returned. A plain optional could not tell "still open"
    // from "closed without a choice".
    std::optional<std::optional<std::string>> picked;
    screen.reset();
    screen = std::make_unique<AppScreen>(look, ui::Size{420, 720});
    screen->show(ui::Builder::create({.builder = [&picked](ui::BuildContext& context) -> ui::WidgetPtr {
      return ui::GestureDetector::create({.key = key("open"),
                                          .onTap = [&picked, &context] {
                                            // The callback runs when the picker completes, not
                                            // when it opens, so picked stays unset while the sheet
                                            // is up.
                                            pickSplitPreset(context, presets()).onComplete([&picked](const auto& done) {
                                              picked = done.value();
                                            });
                                          },
                                          .behavior = ui::HitTestBehavior::opaque,
                                          .child = ui::SizedBox::create({.width = 200, .height = 60})});
    }}));
    screen->tester().pumpAndSettle();
    tap("open");
    ASSERT_TRUE(find::byType<SplitPresetPicker>().exists());
    // Two domains and one network of "custom:1" add up to 3 targets.
    EXPECT_TRUE(find::text(look.language == "en" ? "3 targets" : "3 أهداف").exists()) << "a custom preset counts its targets";
    EXPECT_TRUE(find::text(look.language == "en" ? "12 networks" : "12 شبكة").exists()) << "a catalogue preset its networks";
    screen->waitForImages();
    screen->screenshot("split_preset_picker");
    // This tap must leave the picker open as well, because the next one picks from the same sheet.
    tap("split-preset-row-banking");
    EXPECT_FALSE(picked) << "a catalogue preset without networks cannot be picked";
    tap("split-preset-row-streaming");
    // Asserted before the dereference below, which needs the outer optional to be set.
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, std::optional<std::string>("streaming"));
  }
}

}  // namespace
}  // namespace korvel::app
