// The protocol pill and its menu in the widget tester: opening, picking, disabled entries,
// the busy pill, the width rule, and screenshots of the pill closed and open through the
// app's theme, fonts and shipped translations.

#include "app/widgets/home/protocol/protocol_pill.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/protocol/protocol_labels.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;
using P = VPNProtocolType;
using namespace std::chrono_literals;

// The entries the home page builds: Draxo, the leading divider, WireGuard without IPv6,
// OpenVPN, and Hysteria to reinstall.
std::vector<ProtocolMenuEntry> homeEntries(const std::string& reinstallText) {
  // ProtocolMenuEntry defaults enabled to true, so the divider and Hysteria both have to turn it
  // off here, or the pill would treat them as entries that can be picked. The divider also leaves
  // protocol empty, which is what marks it as a divider, and gives no content.
  return {
      {.protocol = P::korvelDraxo, .content = protocolLabel(P::korvelDraxo, protocolItemStyle())},
      {.protocol = std::nullopt, .enabled = false},
      {.protocol = P::wireguard, .content = protocolLabel(P::wireguard, protocolItemStyle(), NoIpv6Badge::create({}))},
      {.protocol = P::openvpn, .content = protocolLabel(P::openvpn, protocolItemStyle())},
      {.protocol = P::hysteria,
       .enabled = false,
       .content = protocolLabel(
           P::hysteria, protocolItemStyle(KorvelPalette::dimCaption),
           ui::Text::create({.data = reinstallText, .style = protocolItemStyle(KorvelPalette::dimCaption)}))},
  };
}

// Centres the pill 120 below the top, which leaves room for the menu beneath it. Going by kHeight
// and kMenuMaxHeight the menu ends near 120 + 52 + 320 = 492, so a tap at y 700 falls clear of it.
ui::WidgetPtr placed(ui::WidgetPtr pill) {
  return ui::Align::create(
      {.alignment = ui::Alignment::topCenter,
       .child = ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 120}), .child = pill})});
}

// googletest builds a new fixture for each test, so picks starts empty and no open menu carries
// over from one test to the next.
class ProtocolPillTest : public ::testing::Test {
 protected:
  // The pill sits inside a Navigator because its menu opens in the nearest Overlay. The route
  // builder may run after show() has returned, so it copies busy and shown; it may keep `this`
  // because the tester is a member of the same fixture.
  void show(bool busy, P shown = P::korvelDraxo) {
    tester.pumpWidget(ui::Navigator::create(
        {.routes = {{"/", [this, busy, shown](ui::BuildContext&) {
                       return placed(ProtocolPill::create({.title = "VPN protocol",
                                                           .entries = homeEntries("Reinstall required"),
                                                           .shown = selectedProtocolLabel(shown),
                                                           .busy = busy,
                                                           .maxWidth = 320,
                                                           .onPicked = [this](P picked) { picks.push_back(picked); }}));
                     }}}}));
    // A second frame lets anything the first one scheduled settle before a test taps.
    tester.pump();
  }
  ui::WidgetTester tester;
  // The reported protocols in order. Comparing the whole vector also catches a pick that is
  // reported twice.
  std::vector<P> picks;
};

TEST_F(ProtocolPillTest, ATapOpensTheMenuAndAPickClosesItAndReportsTheProtocol) {
  show(false);
  EXPECT_FALSE(find::byKey(ProtocolPill::menuKey()).exists());
  tester.tap(find::byType<ProtocolPill>());
  tester.pump();
  ASSERT_TRUE(find::byKey(ProtocolPill::menuKey()).exists());
  EXPECT_TRUE(find::byKey(ProtocolPill::dividerKey()).exists());
  EXPECT_LE(tester.getSize(find::byKey(ProtocolPill::menuKey())).height, ProtocolPill::kMenuMaxHeight);
  tester.tap(find::byKey(ProtocolPill::entryKey(P::wireguard)));
  tester.pump();
  EXPECT_EQ(picks, std::vector<P>{P::wireguard});
  EXPECT_FALSE(find::byKey(ProtocolPill::menuKey()).exists());
}

// The same open menu serves both halves: it has to survive the tap on Hysteria for the later tap
// outside to prove anything.
TEST_F(ProtocolPillTest, AnEntryToReinstallTakesNoPickAndATapOutsideClosesWithoutOne) {
  show(false);
  tester.tap(find::byType<ProtocolPill>());
  tester.pump();
  tester.tap(find::byKey(ProtocolPill::entryKey(P::hysteria)));
  tester.pump();
  EXPECT_TRUE(picks.empty());
  EXPECT_TRUE(find::byKey(ProtocolPill::menuKey()).exists()) << "a disabled entry keeps the menu open";
  // Near the left edge and far below both pill and menu, so it hits neither.
  tester.tapAt({10, 700});
  tester.pump();
  EXPECT_TRUE(picks.empty());
  EXPECT_FALSE(find::byKey(ProtocolPill::menuKey()).exists());
}

TEST_F(ProtocolPillTest, ABusyPillDoesNotOpen) {
  show(true);
  tester.tap(find::byType<ProtocolPill>());
  tester.pump();
  EXPECT_FALSE(find::byKey(ProtocolPill::menuKey()).exists());
  EXPECT_TRUE(picks.empty());
}

TEST(ProtocolPillWidth, NeverUnder284UnlessTheScreenIsNarrowerAndNeverOverTheScreenLess32) {
  // Measuring text needs the GUI application even when no tester ran before this test.
  ui::text_testing::ensureGuiApplication();
  // On a screen 400 wide the ceiling is 400 - 32 = 368, and the floor of 284 lies below it, so
  // both bounds apply.
  const double normal = protocolPillWidth({.title = "VPN protocol", .items = {P::wireguard}, .screenWidth = 400});
  EXPECT_GE(normal, 284);
  EXPECT_LE(normal, 368);
  // Here the ceiling, 300 - 32 = 268, is under the floor of 284, and the ceiling has to win. With
  // no items the result rests on the title and the bounds alone.
  EXPECT_EQ(protocolPillWidth({.title = "VPN protocol", .items = {}, .screenWidth = 300}), 268);
  // Far wider than any allowed pill, so the result must be exactly the ceiling.
  const std::string longTitle(200, 'W');
  EXPECT_EQ(protocolPillWidth({.title = longTitle, .items = {P::wireguard}, .screenWidth = 400}), 368);
  const double wider =
      protocolPillWidth({.title = "VPN protocol", .items = {P::wireguard}, .screenWidth = 400, .textScale = 1.6});
  // Not strictly greater, because both widths may be held at the same bound.
  EXPECT_GE(wider, normal) << "larger text is measured larger";
}

TEST(ProtocolPillScreens, ThePillClosedAndOpen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // A new screen for each look, so the menu opened at the end of one pass is not in the closed
    // screenshot of the next.
    screen_testing::AppScreen screen(look);
    const std::string title = screen.texts()->tr("vpn_protocol");
    const std::string reinstall = screen.texts()->tr("protocol_status_reinstall_required");
    screen.show(placed(ProtocolPill::create(
        {.title = title,
         .entries = homeEntries(reinstall),
         .shown = selectedProtocolLabel(P::korvelDraxo),
         .maxWidth =
             protocolPillWidth({.title = title, .items = {P::korvelDraxo, P::wireguard, P::openvpn, P::hysteria}}),
         .onPicked = [](P) {}})));
    screen.tester().pump();
    screen.screenshot("home_protocol_pill");
    screen.tester().tap(find::byType<ProtocolPill>());
    screen.tester().pump();
    // The frame before this one builds the menu; this one moves the clock on 300 ms so that the
    // screenshot shows it after any opening motion of that length.
    screen.tester().pump(300ms);
    screen.screenshot("home_protocol_pill_open");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
