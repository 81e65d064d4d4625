/*
 * Checks the connect label first through its plain functions, the time format and the text keys,
 * and then as a widget on a test tree. The fixture supplies the texts, the theme and an executor,
 * and a later show() in the same test puts new props in the same place of the tree. Time is
 * virtual: it moves on when a test pumps a duration, which lets an hour pass at once. The widget
 * tests look for the final texts, so they depend on the wording in labelTexts().
 */
#include "app/widgets/home/status/connect_status_label.h"

#include <gtest/gtest.h>

#include <string>

#include "app/widgets/home/status/status_widgets.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

// The wording is for these tests alone, but the keys must match those from connectLabelTextKeys().
// The texts for off, on and on without a city differ, so a text found on screen tells which key
// was used.
std::shared_ptr<const toolkit::l10n::Localizations> labelTexts() {
  return widget_testing::texts({{"connect_label_a_off", "Not protected"},
                                {"connect_label_a_on", "Protected in {city}"},
                                {"connect_label_a_on_nocity", "Protected"},
                                {"connect_label_status_off", "Off"},
                                {"connect_label_status_on", "On"},
                                {"connect_label_c_title_off", "VPN is off"},
                                {"connect_label_c_title_on", "VPN is on"},
                                {"connect_label_c_sub_off", "Traffic is not protected"},
                                {"connect_label_c_sub_on", "{city} · {time}"},
                                {"connect_label_c_sub_on_nocity", "Connected {time}"},
                                {"connect_label_c_sub_busy", "Please wait"},
                                {"connect_label_action_connect", "Connect"},
                                {"connect_label_action_disconnect", "Disconnect"},
                                {"connect_label_busy_connecting", "Connecting…"},
                                {"connect_label_busy_disconnecting", "Disconnecting…"}});
}

// Each test gets a fresh tester, so no connected time carries over from one test to the next.
class ConnectStatusLabelTest : public ::testing::Test {
 protected:
  // The theme is dark unless a test asks otherwise, which decides the palette the colour checks
  // compare with. The pump without a duration runs one more frame after the tree is set.
  void show(ConnectStatusLabelProps props, ui::Brightness brightness = ui::Brightness::dark) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = labelTexts(),
         .child = ui::Theme::create({.data = ui::ThemeData::fromSeed(ui::Color(0xFF4265E8), brightness),
                                     .child = ui::Center::create({.child = ConnectStatusLabel::create(std::move(props))})})}));
    tester.pump();
  }
  bool shows(const std::string& text) { return !tester.elements(find::text(text)).empty(); }
  // Gives the widget itself so that a test can read its style; the text should stand on screen
  // once.
  const ui::Text& text(const std::string& data) { return tester.widget<ui::Text>(find::text(data)); }

  ui::WidgetTester tester;
  // Must come after tester, whose executor it makes current. The label's time is read through
  // Executor::current(), so this is what ties it to the virtual clock.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

// The pairs around the limit matter most: 59:59 is the last time without hours and 1:00:00 the
// first with them. Minutes are padded to two digits only behind hours, hence "7:05" but "1:07:05".
TEST(ConnectedTime, IsMinutesAndSecondsUnderAnHourAndHoursFromThenOn) {
  EXPECT_EQ(formatConnectedTime(0s), "0:00");
  EXPECT_EQ(formatConnectedTime(7min + 5s), "7:05");
  EXPECT_EQ(formatConnectedTime(59min + 59s), "59:59");
  EXPECT_EQ(formatConnectedTime(1h), "1:00:00");
  EXPECT_EQ(formatConnectedTime(1h + 7min + 5s), "1:07:05");
  EXPECT_EQ(formatConnectedTime(10h + 5min + 3s), "10:05:03");
  EXPECT_EQ(formatConnectedTime(-5s), "0:00");
}

// The texts of every phase.
struct TextCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  ConnectLabelPhase phase;
  // Passed on as hasCity; the city's name plays no part in choosing keys.
  bool city;
  ConnectLabelTexts keys;
};

class ConnectLabelTextTest : public ::testing::TestWithParam<TextCase> {};

// The fields are compared one by one, so a failure names the text that is wrong.
TEST_P(ConnectLabelTextTest, EachPhaseHasItsKeys) {
  const TextCase& c = GetParam();
  const ConnectLabelTexts keys = connectLabelTextKeys(c.phase, c.city);
  EXPECT_EQ(keys.lineA, c.keys.lineA);
  EXPECT_EQ(keys.statusB, c.keys.statusB);
  EXPECT_EQ(keys.titleC, c.keys.titleC);
  EXPECT_EQ(keys.subC, c.keys.subC);
  EXPECT_EQ(keys.button, c.keys.button);
}

// The city changes lineA and subC, and only in the phase on: the off case has a city and still
// expects the plain keys. While busy, four of the five texts share the busy key and subC asks to
// wait.
INSTANTIATE_TEST_SUITE_P(
    Phases, ConnectLabelTextTest,
    ::testing::Values(
        TextCase{"off", ConnectLabelPhase::off, true,
                 {"connect_label_a_off", "connect_label_status_off", "connect_label_c_title_off",
                  "connect_label_c_sub_off", "connect_label_action_connect"}},
        TextCase{"on_city", ConnectLabelPhase::on, true,
                 {"connect_label_a_on", "connect_label_status_on", "connect_label_c_title_on", "connect_label_c_sub_on",
                  "connect_label_action_disconnect"}},
        TextCase{"on_nocity", ConnectLabelPhase::on, false,
                 {"connect_label_a_on_nocity", "connect_label_status_on", "connect_label_c_title_on",
                  "connect_label_c_sub_on_nocity", "connect_label_action_disconnect"}},
        TextCase{"connecting", ConnectLabelPhase::connecting, true,
                 {"connect_label_busy_connecting", "connect_label_busy_connecting", "connect_label_busy_connecting",
                  "connect_label_c_sub_busy", "connect_label_busy_connecting"}},
        TextCase{"disconnecting", ConnectLabelPhase::disconnecting, false,
                 {"connect_label_busy_disconnecting", "connect_label_busy_disconnecting",
                  "connect_label_busy_disconnecting", "connect_label_c_sub_busy", "connect_label_busy_disconnecting"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(ConnectStatusLabelTest, VariantOffDrawsNothing) {
  show({.variant = ConnectLabelVariant::off, .phase = ConnectLabelPhase::on});
  EXPECT_TRUE(tester.elements(find::byType<ui::Text>()).empty());
  // Passing time must not bring up any text either.
  tester.pump(3s);
  EXPECT_TRUE(tester.elements(find::byType<ui::Text>()).empty());
}

// Follows one label through on, disconnecting and on again. The single second after 59:59 crosses
// into the format with hours.
TEST_F(ConnectStatusLabelTest, VariantCCountsTheConnectedTimeOnVirtualTime) {
  show({.variant = ConnectLabelVariant::c, .phase = ConnectLabelPhase::on, .city = "Berlin"});
  EXPECT_TRUE(shows("Berlin · 0:00"));
  tester.pump(59min + 59s);
  EXPECT_TRUE(shows("Berlin · 59:59"));
  tester.pump(1s);
  EXPECT_TRUE(shows("Berlin · 1:00:00"));
  // Another phase resets the start; the next on starts at 0:00 again.
  show({.variant = ConnectLabelVariant::c, .phase = ConnectLabelPhase::disconnecting, .city = "Berlin"});
  EXPECT_TRUE(shows("Please wait"));
  tester.pump(5s);
  // Had the start survived the busy phase, this would read 1:00:05 after the hour and the 5 s. The
  // empty city must pick the text without a city, just as a missing one does.
  show({.variant = ConnectLabelVariant::c, .phase = ConnectLabelPhase::on, .city = ""});
  EXPECT_TRUE(shows("Connected 0:00"));
}

TEST_F(ConnectStatusLabelTest, VariantAUsesTheCityWhenThereIsOne) {
  show({.variant = ConnectLabelVariant::a, .phase = ConnectLabelPhase::on, .city = "Riga"});
  EXPECT_TRUE(shows("Protected in Riga"));
  // show() uses the dark theme here, hence the dark palette.
  EXPECT_EQ(text("Protected in Riga").props.style->color, ConnectLabelPalette::dark().on);
  show({.variant = ConnectLabelVariant::a, .phase = ConnectLabelPhase::on, .city = std::nullopt});
  EXPECT_TRUE(shows("Protected"));
}

TEST_F(ConnectStatusLabelTest, WhileBusyTheButtonShowsTheBusyTextAndDoesNotAct) {
  int presses = 0;
  show({.variant = ConnectLabelVariant::b, .phase = ConnectLabelPhase::connecting, .onPressed = [&] { ++presses; }});
  // One is the status line and one the button, as showStatus is on by default. The button is below
  // the line, so last() picks it for the tap.
  EXPECT_EQ(tester.elements(find::text("Connecting…")).size(), 2u);
  tester.tap(find::text("Connecting…").last());
  EXPECT_EQ(presses, 0);
}

TEST_F(ConnectStatusLabelTest, TheButtonActsWhenIdleAndNotWithoutAnAction) {
  int presses = 0;
  show({.variant = ConnectLabelVariant::b, .phase = ConnectLabelPhase::off, .onPressed = [&] { ++presses; }});
  tester.tap(find::text("Connect"));
  EXPECT_EQ(presses, 1);
  // The second label has no onPressed: the button still shows its text, and the count must stay at
  // 1.
  show({.variant = ConnectLabelVariant::b, .phase = ConnectLabelPhase::off});
  EXPECT_TRUE(shows("Connect"));
  tester.tap(find::text("Connect"));
  EXPECT_EQ(presses, 1);
}

// Both parts use the light theme, where the two palettes can be told apart. The status line turns
// to the dark palette's colour with darkStateColors, while the button keeps the light danger
// colour in both.
TEST_F(ConnectStatusLabelTest, VariantBWithoutStatusShowsOnlyTheButtonAndDarkStateColoursAreForTheLineOnly) {
  show({.variant = ConnectLabelVariant::b, .phase = ConnectLabelPhase::on, .showStatus = false},
       ui::Brightness::light);
  EXPECT_FALSE(shows("On"));
  EXPECT_EQ(text("Disconnect").props.style->color, ConnectLabelPalette::light().danger);
  show({.variant = ConnectLabelVariant::b, .phase = ConnectLabelPhase::on, .darkStateColors = true},
       ui::Brightness::light);
  EXPECT_EQ(text("On").props.style->color, ui::Color(0xFF3DDC84));
  EXPECT_EQ(text("Disconnect").props.style->color, ConnectLabelPalette::light().danger);
}

}  // namespace
}  // namespace korvel::app
