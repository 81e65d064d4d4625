// The notice sheet: which buttons it shows for a request, in which order and look, what a
// press does (the sheet closes first, then the action runs with the screen under it), the
// item's own button, the frame's height limit, the date line, and how it looks.

#include "app/pages/announcements/sheet/notification_sheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/announcements/sheet/notice_date_text.h"
#include "app/pages/announcements/sheet/notice_kind_icon.h"
#include "app/pages/announcements/sheet/notice_sheet_content.h"
#include "app/pages/announcements/testing/announcement_test_basics.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

using namespace announcement_testing;

// A screen whose context the test opens sheets on, and the presses the sheet's actions saw.
class NoticeSheetTest : public ::testing::Test {
 protected:
  // English, as the tests below look for English dates such as March 5, 2026.
  NoticeSheetTest() : screen({"en", 1}) {}
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    // The builder is the way to get at a context: home is set when the screen first builds, which
    // takes the pump below. The pointer stays usable as long as this screen is shown.
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }}));
    screen.tester().pump();
    ASSERT_NE(home, nullptr);
  }

  // An action that records its press and whether the sheet had gone and the screen under it
  // was still there when it ran.
  NoticeSheetAction action(const std::string& name) {
    return NoticeSheetAction{.label = name,
                             .onTap = [this, name](NoticeScreen under) {
                               pressed.push_back(name);
                               // The home screen is the navigator's bottom route, so canPop() is
                               // false once the sheet's route has been popped.
                               sheetGoneFirst = !ui::Navigator::of(*home).canPop();
                               // Comparing with home proves that the handle is the opener's and
                               // not the sheet's.
                               underShown = shownScreen(under) == home;
                               return toolkit::async::makeReadyFuture();
                             },
                             .key = "notice-action-" + name};
  }

  // Has no button label or link, so the item's own button stays away unless a test adds both.
  NoticeSheetItem item() {
    return {.kind = "promo", .title = "Spring sale", .body = "Half off all plans this week.",
            .time = at("2026-03-05T12:00:00Z")};
  }

  // The button with the key is drawn outlined (else filled).
  bool outlined(const std::string& buttonKey) {
    // Also false when no widget has the key, so a false result means filled only where the button
    // is known to be there.
    return find::descendant(find::byKey(key(buttonKey)), find::byType<ui::OutlinedButton>()).exists();
  }

  screen_testing::AppScreen screen;
  ui::BuildContext* home = nullptr;
  std::vector<std::string> pressed;
  // Both flags start false, so an action that never runs fails the expectations on them.
  bool sheetGoneFirst = false;
  bool underShown = false;
};

TEST_F(NoticeSheetTest, TheLabelsButtonComesFirstThenTheListWhoseFirstIsFilled) {
  bool closed = false;
  // The item's own button is complete and itemAction is given, so its absence below must come from
  // the list of actions.
  NoticeSheetItem withOwnButton = item();
  withOwnButton.buttonLabel = "Open";
  withOwnButton.buttonLink = "https://example.test/";
  showNoticeSheet(*home, {.item = withOwnButton,
                          .actionLabel = "Continue order",
                          .onAction = [this](NoticeScreen) {
                            pressed.push_back("label");
                            return toolkit::async::makeReadyFuture();
                          },
                          .actions = {action("trial"), action("shared")},
                          .itemAction = [this](NoticeScreen, NoticeSheetItem) {
                            pressed.push_back("own");
                            return toolkit::async::makeReadyFuture();
                          }})
      .then([&closed] { closed = true; })
      .ignore();
  // Lets the opening animation finish, so that the positions read next are final.
  screen.tester().pumpAndSettle();

  const double label = screen.tester().getRect(find::byKey(key(kNoticeSheetActionKey))).top;
  const double trial = screen.tester().getRect(find::byKey(key("notice-action-trial"))).top;
  const double shared = screen.tester().getRect(find::byKey(key("notice-action-shared"))).top;
  EXPECT_LT(label, trial);
  EXPECT_LT(trial, shared);
  EXPECT_FALSE(outlined(kNoticeSheetActionKey));
  EXPECT_FALSE(outlined("notice-action-trial")) << "the list's first is filled";
  EXPECT_TRUE(outlined("notice-action-shared")) << "the others are outlined";
  EXPECT_FALSE(find::byKey(key(kNoticeSheetItemActionKey)).exists()) << "no own button beside offer buttons";

  // Presses the last button, the outlined one; the exact match of the list below shows that one
  // action ran, once.
  screen.tester().tap(find::byKey(key("notice-action-shared")));
  screen.tester().pumpAndSettle();
  EXPECT_EQ(pressed, std::vector<std::string>{"shared"});
  EXPECT_TRUE(sheetGoneFirst) << "the sheet closes before the action runs";
  EXPECT_TRUE(underShown) << "the action gets the screen the sheet was shown over";
  EXPECT_TRUE(closed);
}

// The presses and flags are recorded by hand here, because onAction is a plain function and not
// made by action(); it has to get the same treatment as a list button.
TEST_F(NoticeSheetTest, APressOnTheLabelsButtonClosesAndRunsOnAction) {
  showNoticeSheet(*home, {.item = item(),
                          .actionLabel = "Continue order",
                          .onAction = [this](NoticeScreen under) {
                            pressed.push_back("label");
                            sheetGoneFirst = !ui::Navigator::of(*home).canPop();
                            underShown = shownScreen(under) == home;
                            return toolkit::async::makeReadyFuture();
                          }})
      .ignore();
  screen.tester().pumpAndSettle();
  screen.tester().tap(find::byKey(key(kNoticeSheetActionKey)));
  screen.tester().pumpAndSettle();
  EXPECT_EQ(pressed, std::vector<std::string>{"label"});
  EXPECT_TRUE(sheetGoneFirst);
  EXPECT_TRUE(underShown);
}

TEST_F(NoticeSheetTest, ALabelWithoutOnActionOrAnItemWithoutLinkShowsNoButton) {
  NoticeSheetItem labelOnly = item();
  labelOnly.buttonLabel = "Open";
  // Spaces count as no link, so the label alone doesn't make a button; itemAction is set to show
  // that the link is what is missing.
  labelOnly.buttonLink = "  ";
  showNoticeSheet(*home, {.item = labelOnly, .actionLabel = "Continue order",
                          .itemAction = [](NoticeScreen, NoticeSheetItem) { return toolkit::async::makeReadyFuture(); }})
      .ignore();
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(find::byKey(key(NotificationSheet::kKey)).exists());
  EXPECT_FALSE(find::byKey(key(kNoticeSheetActionKey)).exists());
  EXPECT_FALSE(find::byKey(key(kNoticeSheetItemActionKey)).exists());
  EXPECT_TRUE(find::text("Spring sale").exists());
  EXPECT_TRUE(find::text("Half off all plans this week.").exists());
  EXPECT_TRUE(find::text("March 5, 2026").exists());
}

TEST_F(NoticeSheetTest, TheItemsOwnButtonRunsItsActionWithTheSheetStillOpen) {
  NoticeSheetItem own = item();
  // The action's copy is checked for this id and the link, which shows that it got this item.
  own.id = 74;
  own.buttonLabel = "See the offer";
  own.buttonLink = "https://example.test/offer";
  // Stays empty until the action runs, which tells a missed press from a wrong item.
  std::optional<NoticeSheetItem> ran;
  bool sheetShownWhenRun = false;
  bool closed = false;
  showNoticeSheet(*home, {.item = own,
                          .itemAction = [&](NoticeScreen sheet, NoticeSheetItem got) {
                            ran = got;
                            // Has to be read before the pop below, which takes the sheet away.
                            sheetShownWhenRun = shownScreen(sheet) != nullptr;
                            // The action closes the sheet itself.
                            if (ui::BuildContext* c = shownScreen(sheet)) ui::Navigator::of(*c).pop();
                            return toolkit::async::makeReadyFuture();
                          }})
      .then([&closed] { closed = true; })
      .ignore();
  screen.tester().pumpAndSettle();
  // The sheet passes the label on as written, "See the offer"; the filled button draws it in
  // capitals.
  EXPECT_TRUE(find::text("SEE THE OFFER").exists()) << "the item's own label";
  screen.tester().tap(find::byKey(key(kNoticeSheetItemActionKey)));
  screen.tester().pumpAndSettle();
  ASSERT_TRUE(ran.has_value());
  EXPECT_EQ(ran->id, 74);
  EXPECT_EQ(ran->buttonLink, "https://example.test/offer");
  EXPECT_TRUE(sheetShownWhenRun);
  // The sheet's future completes also when the action, not closeThen, does the pop.
  EXPECT_TRUE(closed);
}

TEST_F(NoticeSheetTest, ALongNoticeStaysWithinNinetyPercentOfTheScreenAndScrolls) {
  NoticeSheetItem longOne = item();
  // 80 times 44 characters adds 3520 to the body, more than the height limit leaves room for.
  for (int i = 0; i < 80; ++i) longOne.body += "A line of a long announcement that goes on. ";
  showNoticeSheet(*home, {.item = longOne, .actions = {action("plans")}}).ignore();
  screen.tester().pumpAndSettle();
  const ui::Rect sheet = screen.tester().getRect(find::byKey(key(NotificationSheet::kKey)));
  // The limit is 720 * 0.9 = 648, with half a unit spare for rounding. The lower bound of 600
  // shows that the text did fill the sheet, so the limit was really reached for.
  EXPECT_LE(sheet.height(), 720 * NotificationSheet::kMaxHeightFraction + 0.5);
  EXPECT_GT(sheet.height(), 600);
  EXPECT_TRUE(find::byKey(key(NotificationSheet::kHandleKey)).exists());
}

TEST(NoticeSheetParts, LongDatesAndKindIcons) {
  EXPECT_EQ(noticeDateText(at("2026-03-05T12:00:00Z"), "en"), "March 5, 2026");
  EXPECT_EQ(noticeDateText(at("2026-03-05T12:00:00Z"), "de"), "5. März 2026");
  // Icons must compare equal for the same kind, or the inequalities below would prove nothing.
  EXPECT_EQ(noticeKindIcon("release"), noticeKindIcon("release"));
  // An unknown kind falls back to the news icon.
  EXPECT_EQ(noticeKindIcon("something"), noticeKindIcon("news"));
  EXPECT_NE(noticeKindIcon("reminder"), noticeKindIcon("news"));
  EXPECT_NE(noticeKindIcon("promo"), noticeKindIcon("maintenance"));
}

TEST(NoticeSheetScreens, ANoticeWithOfferButtonsInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // A new screen is made for each look and home is set again with it, so no context from an
    // earlier look is used.
    screen_testing::AppScreen screen(look);
    ui::BuildContext* home = nullptr;
    screen.show(ui::Builder::create({.builder = [&home](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }}));
    screen.tester().pump();
    // The texts come from the look's own language, so the picture shows its real wording and
    // lengths.
    const toolkit::l10n::Localizations& texts = *screen.texts();
    auto none = [](NoticeScreen) { return toolkit::async::makeReadyFuture(); };
    showNoticeSheet(*home,
                    {.item = {.kind = "promo",
                              .title = texts.tr("notice_action_trial"),
                              .body = texts.tr("business_error_network"),
                              .time = at("2026-03-05T12:00:00Z")},
                     .actions = {{.label = texts.tr("notice_action_trial"), .onTap = none, .key = "notice-action-trial"},
                                 {.label = texts.tr("notice_action_shared"), .onTap = none, .key = "notice-action-shared"}}})
        .ignore();
    screen.tester().pumpAndSettle();
    // Images may still be loading after the animation settles; a picture taken before would lack
    // them.
    screen.waitForImages();
    screen.screenshot("notice_sheet");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
