/*
 * Checks the home screen's status views: the capsule, the title block, the arc, the header chip,
 * the gear looks, the top bar, the pill and the dashed frame. Texts that a static textOf() can
 * give are tested without a tree; the rest is pumped through the fixture's show() and read back by
 * text, type or painter. Clocks and animations run on the tester's virtual time, so pumping a
 * duration moves them by that much. A later show() in a test replaces the view, which is how phase
 * changes are played.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/features/assistant/voice/trigger/zel_trigger.h"
#include "app/pages/home/view/home_top_bar.h"
#include "app/widgets/home/animation/art_loop.h"
#include "app/widgets/home/ring_art/arc_painter.h"
#include "app/widgets/home/status/dashed_border.h"
#include "app/widgets/home/status/primary_app_bar.h"
#include "app/widgets/home/status/small_controls.h"
#include "app/widgets/home/status/status_widgets.h"
#include "app/widgets/home/status/vpn_arc_status.h"
#include "app/widgets/home/status/vpn_status_views.h"
#include "app/widgets/home/vpn_gear_status.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/path_metrics.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

// The language changes the code the texts carry, not their wording, which stays English. That
// keeps the case rule for Arabic and Urdu visible in plain Latin letters.
std::shared_ptr<const toolkit::l10n::Localizations> statusTexts(const std::string& language = "en") {
  return widget_testing::texts({{"vpn_status_protected", "Protected"},
                                {"zel_ask", "Ask Zel"},
                                {"vpn_status_word_on", "On"},
                                {"vpn_status_word_off", "Off"},
                                {"vpn_status_word_vpn", "VPN"},
                                {"vpn_status_on", "VPN on"},
                                {"vpn_status_off", "VPN off"},
                                {"vpn_status_not_protected", "Not protected"},
                                {"vpn_status_real_ip_visible", "Your real IP is visible"},
                                {"connect_label_c_title_on", "Connected"},
                                {"connect_label_c_title_off", "Not connected"},
                                {"connect_label_c_sub_off", "Traffic is not protected"},
                                {"connect_label_c_sub_busy", "Please wait"},
                                {"connect_label_busy_connecting", "Connecting…"},
                                {"connect_label_busy_disconnecting", "Disconnecting…"},
                                {"tv_connect", "Connect"},
                                {"tv_disconnect", "Disconnect"}},
                               language);
}

// Unlike a full page, the tree here is just texts and a centre; a test that needs more, such as
// media settings or a width, wraps its view before calling show().
class StatusViewsTest : public ::testing::Test {
 protected:
  void show(ui::WidgetPtr view, const std::string& language = "en") {
    tester.pumpWidget(ui::Localizations::create({.localizations = statusTexts(language),
                                                 .child = ui::Center::create({.child = std::move(view)})}));
    tester.pump();
  }
  bool shows(const std::string& text) { return !tester.elements(find::text(text)).empty(); }

  ui::WidgetTester tester;
  // Declared after tester because it needs the tester's executor, and thereby gone before it.
  // Views that read the current executor's clock get virtual time from it.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

// One capsule and the exact line it should give; name ends the test's name and must be unique.
struct CapsuleCase {
  const char* name;
  VpnStatusCapsuleProps props;
  const char* text;
};

class CapsuleTextTest : public ::testing::TestWithParam<CapsuleCase> {};

// Works on the props and texts alone, with no widget pumped.
TEST_P(CapsuleTextTest, JoinsTheKnownPartsWithDots) {
  EXPECT_EQ(VpnStatusCapsule::textOf(GetParam().props, *statusTexts()), GetParam().text);
}

// Empty strings count as unknown parts, so they leave no stray dot behind. The off case has a
// country and must not show it, since its line consists of two fixed texts.
INSTANTIATE_TEST_SUITE_P(
    Phases, CapsuleTextTest,
    ::testing::Values(
        CapsuleCase{"on_alone", {.phase = ConnectLabelPhase::on}, "Protected"},
        CapsuleCase{"on_empty_parts", {.phase = ConnectLabelPhase::on, .country = "", .address = ""}, "Protected"},
        CapsuleCase{"on_both",
                    {.phase = ConnectLabelPhase::on, .country = "Germany", .address = "203.0.113.7"},
                    "Protected · Germany · 203.0.113.7"},
        CapsuleCase{"off", {.phase = ConnectLabelPhase::off, .country = "Germany"}, "Not protected · Your real IP is visible"},
        CapsuleCase{"connecting", {.phase = ConnectLabelPhase::connecting}, "Connecting…"},
        CapsuleCase{"disconnecting", {.phase = ConnectLabelPhase::disconnecting}, "Disconnecting…"}),
    [](const ::testing::TestParamInfo<CapsuleCase>& info) { return std::string(info.param.name); });

// Without a country the time stands alone; with one it follows after a dot. The off phase in
// between must drop the start: a kept one would give "Germany · 1:00:00" at the end instead of
// 0:00.
TEST_F(StatusViewsTest, TheTitleBlockClockStartsWhenItFirstShowsOnAndRunsPastAnHour) {
  show(VpnStatusBlock::create({.phase = ConnectLabelPhase::on}));
  EXPECT_TRUE(shows("Connected"));
  EXPECT_TRUE(shows("0:00"));
  tester.pump(1h);
  EXPECT_TRUE(shows("1:00:00"));
  show(VpnStatusBlock::create({.phase = ConnectLabelPhase::off, .country = "Germany"}));
  EXPECT_TRUE(shows("Traffic is not protected"));
  show(VpnStatusBlock::create({.phase = ConnectLabelPhase::on, .country = "Germany"}));
  EXPECT_TRUE(shows("Germany · 0:00"));
}

// A phase and a language with the arc's expected text; the country is the same for each case and
// set in the test.
struct ArcCase {
  const char* name;
  ConnectLabelPhase phase;
  const char* language;
  const char* text;
};

class ArcTextTest : public ::testing::TestWithParam<ArcCase> {};

// Covers the joining of the country as well as the case: it appears while on, and is left out when
// off or busy although it is given.
TEST_P(ArcTextTest, IsUpperCaseExceptInArabicAndUrdu) {
  const ArcCase& c = GetParam();
  EXPECT_EQ(VpnArcStatus::textOf({.phase = c.phase, .country = "Germany"}, *statusTexts(c.language)), c.text);
}

// The Arabic and Urdu cases expect the same English words as statusTexts() holds, untouched, where
// the English ones expect capitals.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ArcTextTest,
    ::testing::Values(ArcCase{"on_en", ConnectLabelPhase::on, "en", "PROTECTED · GERMANY"},
                      ArcCase{"off_en", ConnectLabelPhase::off, "en", "NOT PROTECTED"},
                      ArcCase{"busy_en", ConnectLabelPhase::connecting, "en", "CONNECTING…"},
                      ArcCase{"on_ar", ConnectLabelPhase::on, "ar", "Protected · Germany"},
                      ArcCase{"busy_ur", ConnectLabelPhase::disconnecting, "ur", "Disconnecting…"}),
    [](const ::testing::TestParamInfo<ArcCase>& info) { return std::string(info.param.name); });

TEST_F(StatusViewsTest, TheArcDotRunsOnlyWhileBusyAndTheTextFollowsTheRing) {
  show(VpnArcStatus::create({.phase = ConnectLabelPhase::connecting, .size = 300}));
  // Looks the painter up anew at each call, because a rebuild may bring a new one. The cast gives
  // null for another kind of painter, which the assertion below catches before anything is read
  // from it.
  auto painter = [&] {
    return std::dynamic_pointer_cast<const ArcPainter>(
        tester.widget<ui::CustomPaint>(find::byType<ui::CustomPaint>()).props.painter);
  };
  ASSERT_TRUE(painter());
  // The ring's radius follows from the size: (300 - 64) * 0.9457 / 2 is about 111.59.
  EXPECT_DOUBLE_EQ(painter()->radius, (300 - 64) * 0.9457 / 2);
  EXPECT_DOUBLE_EQ(painter()->scale, 1.0);
  EXPECT_EQ(painter()->text, "CONNECTING…");
  // The test compares with this first value rather than with zero, so it does not matter where the
  // dot stands after show(). A quarter turn in 550 ms means 2200 ms for a full one.
  const double first = painter()->progress;
  tester.pump(550ms);
  EXPECT_NEAR(painter()->progress - first, 0.25, 0.02);
  // Not busy: the dot stands still at twelve o'clock.
  show(VpnArcStatus::create({.phase = ConnectLabelPhase::on, .size = 300}));
  EXPECT_DOUBLE_EQ(painter()->progress, 0.0);
  // The same wait that moved the busy dot by a quarter must now leave it in place.
  tester.pump(550ms);
  EXPECT_DOUBLE_EQ(painter()->progress, 0.0);
  EXPECT_FALSE(painter()->flat);
}

TEST_F(StatusViewsTest, WithoutAnimationsTheBusyArcDotShowsTheStillFrame) {
  // Wraps the arc in a media query, so that one test can switch the animation setting and the
  // phase independently.
  const auto showArc = [&](ConnectLabelPhase phase, bool still) {
    show(ui::MediaQuery::create({.data = ui::MediaQueryData{.size = {400, 720}, .disableAnimations = still},
                                 .child = VpnArcStatus::create({.phase = phase, .size = 300})}));
  };
  auto progress = [&] {
    return std::dynamic_pointer_cast<const ArcPainter>(
               tester.widget<ui::CustomPaint>(find::byType<ui::CustomPaint>()).props.painter)
        ->progress;
  };
  // Busy from the first frame with animations off: the still frame, and nothing runs.
  showArc(ConnectLabelPhase::connecting, true);
  EXPECT_DOUBLE_EQ(progress(), ArtLoop::kStillFrame);
  tester.pump(880ms);
  EXPECT_DOUBLE_EQ(progress(), ArtLoop::kStillFrame);
  // An unchanged value alone could hide a loop that still asks for frames; this shows that none is
  // pending.
  EXPECT_FALSE(tester.hasScheduledFrame());
  // Animations on: the dot runs; off again in the middle of a turn: the still frame, not
  // where the dot was.
  showArc(ConnectLabelPhase::connecting, false);
  tester.pump();
  tester.pump(880ms);
  // Makes sure the dot has really left the still frame, as the check after switching animations
  // off would otherwise prove nothing. At 2200 ms a turn, 880 ms is 0.4 of one.
  ASSERT_GT(std::abs(progress() - ArtLoop::kStillFrame), 0.05);
  showArc(ConnectLabelPhase::connecting, true);
  EXPECT_DOUBLE_EQ(progress(), ArtLoop::kStillFrame);
  // Not busy, the dot stands at twelve o'clock whatever the setting.
  showArc(ConnectLabelPhase::off, true);
  EXPECT_DOUBLE_EQ(progress(), 0.0);
}

// The chip takes its words from the same keys as the capsule but shows only the first part when
// off, without the line about the address.
TEST_F(StatusViewsTest, TheHeaderChipSaysThePhase) {
  show(VpnHeaderChip::create({.phase = ConnectLabelPhase::on}));
  EXPECT_TRUE(shows("Protected"));
  show(VpnHeaderChip::create({.phase = ConnectLabelPhase::off}));
  EXPECT_TRUE(shows("Not protected"));
  show(VpnHeaderChip::create({.phase = ConnectLabelPhase::disconnecting}));
  EXPECT_TRUE(shows("Disconnecting…"));
}

// The texts are stored as "VPN on" and "VPN off", so the capitals come from the view. Looks A and
// B show one joined text, while look C splits it into two, which is why the last part searches for
// "VPN" and "ON" separately.
TEST_F(StatusViewsTest, GearLooksAAndBSayVpnOnAndEveryOtherDesignDrawsLookC) {
  show(VpnGearStatus::create({.phase = ConnectLabelPhase::on, .design = VpnStatusDesign::gearA}));
  EXPECT_TRUE(shows("VPN ON"));
  show(VpnGearStatus::create({.phase = ConnectLabelPhase::off, .design = VpnStatusDesign::gearB}));
  EXPECT_TRUE(shows("VPN OFF"));
  EXPECT_DOUBLE_EQ(*tester.widget<ui::Text>(find::text("VPN OFF")).props.style->letterSpacing, 3.2);
  show(VpnGearStatus::create({.phase = ConnectLabelPhase::on, .design = VpnStatusDesign::jelly}));
  EXPECT_TRUE(shows("VPN"));
  EXPECT_TRUE(shows("ON"));
}

// Checks both sides of the bar's tap rule: a tap on an action goes to that action alone, and a tap
// on the empty part goes to onTap.
TEST_F(StatusViewsTest, TheTopBarsButtonsReachTheirOpenersAndTheRestOfTheBarCollapses) {
  int collapses = 0;
  show(ui::SizedBox::create(
      {.width = 400, .child = PrimaryAppBar::create({.leading = homeAssistantTrigger(),
                                                      .actions = homeTopBarActions(),
                                                      .onTap = [&] { ++collapses; }})}));
  EXPECT_EQ(tester.getSize(find::byType<PrimaryAppBar>()).height, PrimaryAppBar::kHeight);
  // The count is read before the tap and compared by difference, so earlier requests do not
  // matter.
  const int settings = HomeTopBarOpeners::requests("settings");
  // The actions in order: gift, referral, announcements, settings.
  tester.tap(find::byWidgetPredicate(
      [](const ui::Widget& w) {
        // The button is recognised by its semantics label, so changing that label breaks the
        // search.
        auto* node = dynamic_cast<const ui::Semantics*>(&w);
        return node && node->props.label == "settings";
      },
      "the settings button"));
  EXPECT_EQ(HomeTopBarOpeners::requests("settings"), settings + 1);
  EXPECT_TRUE(find::byType<ZelTrigger>().exists()) << "the assistant's trigger leads the bar";
  EXPECT_EQ(collapses, 0);
  const ui::Rect bar = tester.getRect(find::byType<PrimaryAppBar>());
  // The point must lie between the leading widget and the actions. More or wider controls could
  // cover it, and then the tap would no longer reach the bar.
  tester.tapAt({bar.center().dx - 20, bar.center().dy});
  EXPECT_EQ(collapses, 1);
}

TEST_F(StatusViewsTest, ThePillIsDisabledWithoutAnAction) {
  int presses = 0;
  show(PrimaryPill::create({.caption = "Renew", .onPressed = [&] { ++presses; }}));
  // These are lower limits, since a longer caption may widen the pill.
  EXPECT_GE(tester.getSize(find::byType<PrimaryPill>()).width, 140);
  EXPECT_GE(tester.getSize(find::byType<PrimaryPill>()).height, 40);
  tester.tap(find::text("Renew"));
  EXPECT_EQ(presses, 1);
  show(PrimaryPill::create({.caption = "Renew"}));
  tester.tap(find::text("Renew"));
  // The tap on the disabled pill must add nothing, so the count from the first one stays.
  EXPECT_EQ(presses, 1);
}

// For 123 by 57 with radius 14 the outline is 2 * (123 + 57) - 8 * 14 + 2 * pi * 14, about 335.96.
// That is 33 steps of 6 + 4 and a rest of about 5.96, so the last dash ends a little short.
TEST(DashedBorder, NoDashIsLongerThanSixAndOnlyTheColourRepaints) {
  const DashedBorderPainter painter(ui::Color(0xB34265E8), 14);
  // An outline whose length is not a multiple of 10.
  const ui::Path dashes = painter.dashes({123, 57});
  const std::vector<ui::ContourMeasure> pieces = ui::measureContours(dashes);
  ASSERT_FALSE(pieces.empty());
  // Each dash is a contour of its own; the small margin allows for rounding in the measured
  // length.
  for (const ui::ContourMeasure& piece : pieces) EXPECT_LE(piece.length(), DashedBorderPainter::kDash + 1e-6);
  EXPECT_FALSE(DashedBorderPainter(ui::Color(0xB34265E8), 20).shouldRepaint(painter));
  // The two colours differ in their alpha alone, and that is enough for a repaint.
  EXPECT_TRUE(DashedBorderPainter(ui::Color(0xFF4265E8), 14).shouldRepaint(painter));
}

}  // namespace
}  // namespace korvel::app
