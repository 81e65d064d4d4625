// The protocol switch dialog of a split connect: its texts for the plan, and its answers
// (continue, cancel, dismissed) through the toolkit's tester; then as people see it.

#include "app/widgets/split_tunnel/split_protocol_switch_dialog.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
namespace async = toolkit::async;
using K = VPNProtocolType;

KeyRef named(const std::string& name) { return ValueKey<std::string>::make(name); }

// A switch away from a protocol that cannot carry a split, so the body has two sentences: the
// change itself and the reason for it.
const SplitTunnelProtocolPlan kFromDraxo{.outcome = SplitTunnelProtocolOutcome::switchesProtocol,
                                         .currentProtocol = K::korvelDraxo,
                                         .exitProtocol = K::vless};

// Puts a bare keyed page under the dialog, with a small set of English texts of its own, so the
// checks do not depend on the wording of the app's translations.
class SplitProtocolSwitchDialogTest : public ::testing::Test {
 public:
  void SetUp() override {
    text_testing::ensureGuiApplication();
    tester.pumpWidget(widget_testing::app(
        ColoredBox::create({.key = named("page"), .color = Color(0xFF0A1220), .child = SizedBox::expand()}),
        widget_testing::texts({{"cancel", "Cancel"},
                               {"continue", "Continue"},
                               {"split_tunnel_protocol_switch_title", "Switch protocol?"},
                               {"split_tunnel_protocol_switch_body", "From {current} to {exit}."},
                               {"split_tunnel_protocol_not_supported", "{current} cannot split."}})));
    tester.pumpAndSettle();
  }
  // Looks the element up on each call. It serves as the context from which the dialog is opened.
  BuildContext& page() { return tester.element(find::byKey(named("page"))); }
  // Lets the closing finish and then reads the answer. A future that is not ready is never read:
  // the expectation has already failed by then, so the false returned in its place cannot make a
  // cancel case pass.
  std::optional<bool> settle(async::Future<std::optional<bool>>& answer) {
    tester.pumpAndSettle();
    EXPECT_TRUE(answer.isReady());
    return answer.isReady() ? answer.value() : std::optional<bool>(false);
  }

  WidgetTester tester;
  // Declared after the tester because it is built from the tester's executor. Members are
  // destroyed in reverse, so the scope ends while that executor still exists.
  async::Executor::Scope scope{tester.executor()};
};

TEST_F(SplitProtocolSwitchDialogTest, ShowsThePlansTextsAndEachButtonAnswers) {
  struct Case {
    const char* name;
    SplitTunnelProtocolPlan plan;
    const char* body;
    // Tapped once the dialog is up; none: a tap outside it.
    std::optional<const char*> button;
    // What the future must hold after the tap: true, false, or none for a dismissal.
    std::optional<bool> answer;
  };
  // This protocol can carry a split, so the body stops after the sentence about the change.
  const SplitTunnelProtocolPlan fromShadowsocks{.outcome = SplitTunnelProtocolOutcome::switchesProtocol,
                                                .currentProtocol = K::shadowsocks,
                                                .exitProtocol = K::vless};
  const Case cases[] = {
      {"continue", kFromDraxo, "From KorvelVPN DRAXO to VLESS. KorvelVPN DRAXO cannot split.",
       SplitTunnelProtocolSwitchDialog::kContinueKey, true},
      {"cancel", fromShadowsocks, "From Shadowsocks to VLESS.", SplitTunnelProtocolSwitchDialog::kCancelKey, false},
      {"dismissed", kFromDraxo, "From KorvelVPN DRAXO to VLESS. KorvelVPN DRAXO cannot split.", std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only opens the dialog. The future stays pending until one of the taps below closes it.
    auto answer = showSplitTunnelProtocolSwitchDialog(page(), c.plan);
    tester.pumpAndSettle();
    const Finder dialog = find::byKey(named(SplitTunnelProtocolSwitchDialog::kDialogKey));
    ASSERT_TRUE(dialog.exists());
    // Counting within the dialog shows that each text appears exactly once, which a plain exists()
    // would not.
    EXPECT_EQ(find::descendant(dialog, find::text("Switch protocol?")).count(), 1u);
    EXPECT_EQ(find::descendant(dialog, find::text(c.body)).count(), 1u);
    EXPECT_EQ(find::descendant(find::byKey(named(SplitTunnelProtocolSwitchDialog::kCancelKey)), find::text("Cancel"))
                  .count(),
              1u);
    EXPECT_EQ(
        find::descendant(find::byKey(named(SplitTunnelProtocolSwitchDialog::kContinueKey)), find::text("Continue"))
            .count(),
        1u);
    if (c.button) {
      tester.tap(find::byKey(named(*c.button)));
    } else {
      // A point near the corner of the page, outside the centred alert, so the tap lands on the
      // barrier and dismisses it.
      tester.tapAt({8, 8});
    }
    EXPECT_EQ(settle(answer), c.answer);
    // The dialog must be gone before the next case opens its own under the same key.
    EXPECT_FALSE(find::byKey(named(SplitTunnelProtocolSwitchDialog::kDialogKey)).exists());
  }
}

// Checks the layout of the row first, then that two quick taps on continue close one route only.
TEST_F(SplitProtocolSwitchDialogTest, TheButtonsStandSideBySideAndASecondTapPopsNothingMore) {
  auto answer = showSplitTunnelProtocolSwitchDialog(page(), kFromDraxo);
  tester.pumpAndSettle();
  const Rect cancel = tester.getRect(find::byKey(named(SplitTunnelProtocolSwitchDialog::kCancelKey)));
  const Rect goOn = tester.getRect(find::byKey(named(SplitTunnelProtocolSwitchDialog::kContinueKey)));
  EXPECT_DOUBLE_EQ(cancel.center().dy, goOn.center().dy);
  EXPECT_LT(cancel.right, goOn.left);
  // Equal widths follow from both buttons being Expanded; the half pixel allows for rounding.
  EXPECT_NEAR(cancel.width(), goOn.width(), 0.5);
  tester.tap(find::byKey(named(SplitTunnelProtocolSwitchDialog::kContinueKey)));
  // A single frame and not pumpAndSettle, so the dialog can still be on its way out when the
  // second tap comes.
  tester.pump();
  // While the dialog fades out the page under it stays.
  if (find::byKey(named(SplitTunnelProtocolSwitchDialog::kContinueKey)).exists()) {
    tester.tap(find::byKey(named(SplitTunnelProtocolSwitchDialog::kContinueKey)));
  }
  EXPECT_EQ(settle(answer), true);
  // If the second tap popped another route, the page under the dialog would be the one to go.
  EXPECT_TRUE(find::byKey(named("page")).exists());
}

TEST(SplitProtocolSwitchDialogScreens, AsPeopleSeeIt) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Local to the loop body, so each screen is gone before the next look builds its own.
    screen_testing::AppScreen screen(look);
    screen.show(ColoredBox::create({.key = named("page"), .color = Color(0xFF0A1220), .child = SizedBox::expand()}));
    screen.tester().pumpAndSettle();
    // Nothing is tapped here: the dialog stays open for the picture, and the future is held but
    // never read.
    auto answer =
        showSplitTunnelProtocolSwitchDialog(screen.tester().element(find::byKey(named("page"))), kFromDraxo);
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("split_protocol_switch_dialog") << "\n";
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
