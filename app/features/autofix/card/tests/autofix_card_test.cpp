// The home screen's trouble-shooter card: its title by the kind of trouble, the subtitle
// only in the full layout, the badge, title and close button on one centred line in the
// compact one, the sizes of the card and its button, its two actions, and the one shown
// report, which counts only while the account the card was first shown under is still the
// signed-in one. Also the card as users see it, in English and Arabic.

#include "app/features/autofix/card/autofix_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/services/api/my_api.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/visibility/visibility.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

KeyRef key(const char* text) { return ValueKey<std::string>::make(text); }

class AutofixCardTest : public ::testing::Test {
 protected:
  void show(WidgetPtr view, bool visible = true) {
    // Without a navigator, so that each show reconfigures the card in place.
    tester.pumpWidget(Localizations::create(
        {.localizations = widget_testing::texts({}),
         .child = Center::create({.child = Visibility::create({.visible = visible, .maintainState = true, .child = view})})}));
    tester.pump();
  }
  WidgetPtr card(bool connect, bool compact, const char* id = "autofix-card-svc-1") {
    return AutofixCard::create({.key = key(id),
                                .connect = connect,
                                .fix = [this] { ++fixes; },
                                .dismiss = [this] { ++dismissals; },
                                .shown = [this] { ++shown; },
                                .compact = compact});
  }

  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
  int fixes = 0;
  int dismissals = 0;
  int shown = 0;
};

TEST_F(AutofixCardTest, TheTitleFollowsTheTroubleAndOnlyTheFullLayoutHasTheSubtitle) {
  struct Case {
    const char* name;
    bool connect;
    bool compact;
    const char* title;
    const char* other;
  };
  const Case cases[] = {
      {"connects fail", true, false, "autofix_card_title_connect", "autofix_card_title_traffic"},
      {"connects fail, compact", true, true, "autofix_card_title_connect", "autofix_card_title_traffic"},
      {"no traffic", false, false, "autofix_card_title_traffic", "autofix_card_title_connect"},
      {"no traffic, compact", false, true, "autofix_card_title_traffic", "autofix_card_title_connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(card(c.connect, c.compact, c.name));
    EXPECT_TRUE(find::byKey(key(AutofixCard::kKey)).exists());
    EXPECT_TRUE(find::text(c.title).exists());
    EXPECT_FALSE(find::text(c.other).exists());
    EXPECT_EQ(find::text("autofix_card_subtitle").exists(), !c.compact);
    EXPECT_TRUE(find::text("autofix_card_button").exists());
    EXPECT_LE(tester.getSize(find::byKey(key(AutofixCard::kKey))).width, AutofixCard::kMaxWidth);
    const Size button = tester.getSize(find::byKey(key(AutofixCard::kFixKey)));
    EXPECT_GE(button.width, AutofixCard::kButtonMinWidth);
    EXPECT_GE(button.height, AutofixCard::kButtonMinHeight);
    EXPECT_EQ(tester.getSize(find::byKey(key(AutofixCard::kDismissKey))).width, AutofixCard::kCloseSide);
  }
}

TEST_F(AutofixCardTest, InTheCompactLayoutBadgeTitleAndCloseButtonShareOneCentredLine) {
  show(card(true, /*compact=*/true));
  const double title = tester.getCenter(find::text("autofix_card_title_connect")).dy;
  const double close = tester.getCenter(find::byKey(key(AutofixCard::kDismissKey))).dy;
  EXPECT_NEAR(title, close, 0.5);
  // The full layout starts the row at its top, with the subtitle under the title.
  show(card(true, /*compact=*/false, "full"));
  const Rect fullTitle = tester.getRect(find::text("autofix_card_title_connect"));
  const Rect fullClose = tester.getRect(find::byKey(key(AutofixCard::kDismissKey)));
  EXPECT_NEAR(fullTitle.top, fullClose.top, 0.5);
  EXPECT_GE(tester.getRect(find::text("autofix_card_subtitle")).top, fullTitle.bottom);
}

TEST_F(AutofixCardTest, TheButtonFixesAndTheCloseButtonDismisses) {
  show(card(false, false));
  tester.tap(find::byKey(key(AutofixCard::kFixKey)));
  EXPECT_EQ(fixes, 1);
  EXPECT_EQ(dismissals, 0);
  tester.tap(find::byKey(key(AutofixCard::kDismissKey)));
  EXPECT_EQ(dismissals, 1);
  EXPECT_EQ(fixes, 1);
}

TEST_F(AutofixCardTest, TheCardIsReportedOnceAsAnErrorBannerAndThenSaysItWasShown) {
  show(card(true, false));
  show(card(true, false));
  tester.pump();
  ASSERT_EQ(reports.notices.size(), 1u);
  const NoticeReport& n = reports.notices[0];
  EXPECT_EQ(n.reason, "vpn_connect_failed");
  EXPECT_EQ(n.severity, "error");
  EXPECT_EQ(n.presentation, "banner");
  EXPECT_EQ(n.screen, "HomePage");
  EXPECT_EQ(n.serviceId, std::nullopt);
  EXPECT_EQ(n.attemptId, std::nullopt);
  EXPECT_EQ(n.fixId, std::nullopt);
  EXPECT_EQ(n.identity, "");
  EXPECT_EQ(shown, 1);

  // The same card turning to a tunnel without traffic is another notice.
  show(card(false, false));
  ASSERT_EQ(reports.notices.size(), 2u);
  EXPECT_EQ(reports.notices[1].reason, "vpn_no_traffic");
  EXPECT_EQ(shown, 2);
}

TEST_F(AutofixCardTest, AfterAChangeOfAccountTheCardsImpressionNoLongerCounts) {
  // Built, but not yet seen, under one account...
  show(card(true, false), /*visible=*/false);
  EXPECT_TRUE(reports.notices.empty());
  MyAPI::accountRevision().raise();
  // ...and seen under the next: its state still holds the first account.
  show(card(true, false), /*visible=*/true);
  tester.pump();
  EXPECT_TRUE(reports.notices.empty());
  EXPECT_EQ(shown, 0);

  // A new card (another service's key) reads the account again.
  show(card(true, false, "autofix-card-svc-2"));
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(shown, 1);
}

TEST(AutofixCardScreensTest, TheCardInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using namespace screen_testing;
  for (const ScreenLook& look : screenLooks()) {
    SCOPED_TRACE(look.name());
    for (const bool connect : {true, false}) {
      AppScreen screen(look, {400, 260});
      screen.show(Padding::create(
          {.padding = EdgeInsets::all(12),
           .child = Align::create({.alignment = Alignment::topCenter,
                                   .child = AutofixCard::create({.connect = connect, .fix = [] {}, .dismiss = [] {}})})}));
      screen.tester().pumpAndSettle();
      screen.waitForImages();
      screen.screenshot(connect ? "autofix_card_connect" : "autofix_card_traffic");
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
