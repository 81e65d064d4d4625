// The inbox bell of the home screen's top bar: hidden and without space while signed out,
// signed in a 48 by 48 button whose badge tells the inbox's unread count, redrawn as that
// count and the account change; a press opens the inbox screen over the current screen.
// Drawn through the program's fonts and shipped texts, and taken as screenshots of the home
// bar in English and Arabic.

#include "app/pages/home/view/home_top_bar.h"
#include "app/widgets/announcement_bell/announcement_bell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/announcements/announcements_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/status/primary_app_bar.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The client signed out, the inbox empty, before and after each case.
class SignedOutInbox {
 public:
  SignedOutInbox() { reset(); }
  ~SignedOutInbox() {
    reset();
    ApiEndpoint::setContext({});
  }
  SignedOutInbox(const SignedOutInbox&) = delete;
  SignedOutInbox& operator=(const SignedOutInbox&) = delete;

  static void signIn() { MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1")); }
  static void unread(int count) {
    ServerNotifications::unread().setValue(0);
    Announcements::unread().setValue(count);
  }

 private:
  static void reset() {
    MyAPI::reset();
    Announcements::reset();
    ServerNotifications::reset();
  }
};

// What the badge shows, or none when there is no badge.
std::optional<std::string> shownBadge(ui::WidgetTester& tester) {
  const ui::Finder badge = find::byKey(key(AnnouncementBell::kBadgeKey));
  if (tester.elements(badge).empty()) return std::nullopt;
  return tester.widget<ui::Text>(find::descendant(badge, find::byType<ui::Text>())).props.data;
}

struct BadgeCase {
  const char* name;
  bool signedIn;
  int unread;
  std::optional<std::string> badge;
};

TEST(AnnouncementBell, TheBadgeTellsTheUnreadCountAndSignedOutTheBellTakesNoSpace) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const BadgeCase cases[] = {
      {"none unread", true, 0, std::nullopt},  {"one", true, 1, "1"},        {"nine", true, 9, "9"},
      {"ten", true, 10, "9+"},                 {"many", true, 250, "9+"},    {"signed out", false, 5, std::nullopt},
  };
  for (const BadgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SignedOutInbox inbox;
    if (c.signedIn) SignedOutInbox::signIn();
    SignedOutInbox::unread(c.unread);
    screen_testing::AppScreen screen({"en", 1});
    screen.show(ui::Center::create({.child = ui::Row::create(
                                        {.mainAxisSize = ui::MainAxisSize::min,
                                         .children = {AnnouncementBell::create({}), ui::SizedBox::create({.width = 10, .height = 10})}})}));
    screen.tester().pump();
    EXPECT_EQ(shownBadge(screen.tester()), c.badge);
    const ui::Size size = screen.tester().getSize(find::byType<AnnouncementBell>());
    const double side = c.signedIn ? AnnouncementBell::kSide : 0;
    EXPECT_EQ(size.width, side);
    EXPECT_EQ(size.height, side);
    EXPECT_EQ(screen.tester().elements(find::byType<ui::Tooltip>()).size(), c.signedIn ? 1u : 0u);
    if (c.signedIn) {
      EXPECT_EQ(screen.tester().widget<ui::Tooltip>(find::byType<ui::Tooltip>()).props.message, "Announcements");
      // The badge sits in the bell's upper right quarter.
      if (c.badge) {
        const ui::Rect bell = screen.tester().getRect(find::byType<AnnouncementBell>());
        const ui::Rect badge = screen.tester().getRect(find::byKey(key(AnnouncementBell::kBadgeKey)));
        EXPECT_GT(badge.center().dx, bell.center().dx);
        EXPECT_LT(badge.center().dy, bell.center().dy);
        EXPECT_LE(badge.right, bell.right);
        EXPECT_GE(badge.top, bell.top);
      }
    }
  }
}

TEST(AnnouncementBell, ItRedrawsAsTheUnreadCountAndTheAccountChange) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SignedOutInbox inbox;
  screen_testing::AppScreen screen({"en", 1});
  screen.show(ui::Center::create({.child = AnnouncementBell::create({})}));
  screen.tester().pump();
  EXPECT_EQ(screen.tester().getSize(find::byType<AnnouncementBell>()).width, 0);

  SignedOutInbox::signIn();
  screen.tester().pump();
  EXPECT_EQ(screen.tester().getSize(find::byType<AnnouncementBell>()).width, AnnouncementBell::kSide)
      << "a sign-in raises the account revision: the bell shows";
  EXPECT_EQ(shownBadge(screen.tester()), std::nullopt);

  SignedOutInbox::unread(3);
  screen.tester().pump();
  EXPECT_EQ(shownBadge(screen.tester()), "3");
  SignedOutInbox::unread(12);
  screen.tester().pump();
  EXPECT_EQ(shownBadge(screen.tester()), "9+");
  SignedOutInbox::unread(0);
  screen.tester().pump();
  EXPECT_EQ(shownBadge(screen.tester()), std::nullopt);

  SignedOutInbox::unread(4);
  MyAPI::_clearTokensForAccountChange();
  screen.tester().pump();
  EXPECT_EQ(screen.tester().getSize(find::byType<AnnouncementBell>()).width, 0) << "signed out";
  EXPECT_EQ(shownBadge(screen.tester()), std::nullopt);
}

TEST(AnnouncementBell, APressOpensTheInboxScreenOverTheCurrentScreen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SignedOutInbox inbox;
  SignedOutInbox::signIn();
  SignedOutInbox::unread(2);
  screen_testing::AppScreen screen({"en", 1});
  // The feeds the screen refreshes on opening stay unanswered here.
  auto fake = toolkit::http::FakeHttpAdapter::create(screen.tester().executor());
  fake->setHandler([](const toolkit::http::FakeRequest&) {
    return toolkit::http::FakeReply::json(200, {{"status", "success"}}).after(std::chrono::hours(1));
  });
  ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), fake));
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("root navigator");
  screen.showBare(ui::Navigator::create(
      {.key = navigatorKey,
       .routes = {{"/", [](ui::BuildContext&) {
         return PrimaryBackground::create({.child = ui::Center::create({.child = AnnouncementBell::create({})})});
       }}}}));
  screen.tester().pump();
  ui::NavigatorState& navigator = *navigatorKey->currentState<ui::NavigatorState>();

  screen.tester().tap(find::byType<AnnouncementBell>());
  screen.tester().pump(1s);
  ASSERT_EQ(navigator.history().size(), 2u);
  EXPECT_EQ(navigator.currentRoute()->settings().name, AnnouncementsPage::kRouteName);
  EXPECT_EQ(screen.tester().elements(find::byType<AnnouncementsPage>()).size(), 1u);

  navigator.pop();
  screen.tester().pump(1s);
  EXPECT_EQ(navigator.history().size(), 1u) << "the screen below is where it was";
  EXPECT_TRUE(screen.tester().elements(find::byType<AnnouncementsPage>()).empty());
  MyAPI::_http().close(true);
  screen.tester().idle();
}

// The home screen's top bar with the bell and its badge, in English and Arabic.
TEST(AnnouncementBellScreens, TheHomeBarWithABadge) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    SignedOutInbox inbox;
    SignedOutInbox::signIn();
    SignedOutInbox::unread(look.devicePixelRatio == 1 ? 3 : 27);
    screen_testing::AppScreen screen(look, {400, 120});
    screen.show(PrimaryBackground::create(
        {.type = BgType::circle,
         .child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                     .child = PrimaryAppBar::create({.leading = homeAssistantTrigger(),
                                                                     .actions = homeTopBarActions()})})}));
    screen.tester().pump();
    screen.waitForImages();
    EXPECT_EQ(shownBadge(screen.tester()), look.devicePixelRatio == 1 ? "3" : "9+");
    // The bell stands at the bar's end: on the right in English, on the left in Arabic.
    const ui::Rect bell = screen.tester().getRect(find::byType<AnnouncementBell>());
    const ui::Rect bar = screen.tester().getRect(find::byType<PrimaryAppBar>());
    if (look.language == "ar") {
      EXPECT_LT(bell.center().dx, bar.center().dx);
    } else {
      EXPECT_GT(bell.center().dx, bar.center().dx);
    }
    screen.screenshot("home_bar_bell");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
