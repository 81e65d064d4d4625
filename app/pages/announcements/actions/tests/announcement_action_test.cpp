// The announcement button's action: the click is reported, then by its link: a change-IP
// link queues the change of IP and opens nothing else, another link opens outside the app,
// none only closes; the sheet is closed in every case. And which links are buy-more links.

#include "app/pages/announcements/actions/announcement_action.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/announcements/actions/buy_more_link.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/pages/announcements/testing/announcement_feed_test.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/site/tests/fake_account.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

using namespace announcement_testing;

// One announcement in the feed, loaded; the links the button opens go to a recorder.
class AnnouncementActionTest : public AnnouncementFeedTest {
 protected:
  void SetUp() override {
    AnnouncementFeedTest::SetUp();
    if (IsSkipped()) return;
    KorvelOutboundLinks::setContext({.launcher = &launcher});
    load(json::Json::array(
        {announcementJson({.id = 7, .title = "News", .publishedAt = "2026-03-01T08:00:00Z"})}));
  }
  void TearDown() override {
    KorvelOutboundLinks::setContext({});
    AnnouncementFeedTest::TearDown();
  }

  // Opens a sheet whose own button has the link, presses it and lets the action finish.
  void press(std::int64_t id, const std::string& link) {
    showNoticeSheet(*home, {.item = {.id = id, .title = "News", .buttonLabel = "Open", .buttonLink = link},
                            .itemAction = runAnnouncementAction})
        .ignore();
    screen.tester().pumpAndSettle();
    ASSERT_TRUE(find::byKey(key(kNoticeSheetItemActionKey)).exists());
    screen.tester().tap(find::byKey(key(kNoticeSheetItemActionKey)));
    screen.tester().pumpAndSettle();
  }

  bool sheetOpen() { return ui::Navigator::of(*home).canPop(); }

  testing::RecordingLauncher launcher{screen.tester().executor()};
};

TEST_F(AnnouncementActionTest, AWebLinkOpensOutsideTheAppAndTheSheetCloses) {
  press(7, "https://example.test/news");
  EXPECT_EQ(launcher.launched, std::vector<std::string>{"https://example.test/news"});
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/7/clicked"});
  EXPECT_FALSE(sheetOpen());
}

TEST_F(AnnouncementActionTest, ALinkThatDoesNotOpenStillClosesTheSheet) {
  launcher.fails = true;
  press(0, "https://example.test/news");
  EXPECT_EQ(launcher.launched.size(), 1u);
  EXPECT_TRUE(posts().empty()) << "a transient notice reports no click";
  EXPECT_FALSE(sheetOpen());
}

TEST_F(AnnouncementActionTest, AChangeIpLinkQueuesTheChangeAndOpensNothingElse) {
  press(7, SiteEndpoint::builtInOrigins().front() + "/en/account-page/active-services?change_ip=4242");
  screen.tester().pump(100ms);
  EXPECT_EQ(ChangeIpAction::pending(), "4242");
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_FALSE(sheetOpen());
}

TEST_F(AnnouncementActionTest, APurchaseLinkClosesTheSheetWithoutOpeningALink) {
  press(7, "korvelvpn://buy?plan=shared");
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_FALSE(sheetOpen());
}

TEST_F(AnnouncementActionTest, AnEmptyLinkIsReportedAsClickedAndOnlyClosesTheSheet) {
  showNoticeSheet(*home, {.item = {.id = 7, .title = "News"}}).ignore();
  screen.tester().pumpAndSettle();
  ASSERT_TRUE(sheetOpen());
  const NoticeScreen sheet = noticeScreenOf(screen.tester().element(find::byKey(key(NotificationSheet::kKey))));
  runAnnouncementAction(sheet, {.id = 7, .title = "News"}).ignore();
  screen.tester().pumpAndSettle();
  EXPECT_EQ(posts(), std::vector<std::string>{"/api/announcements/7/clicked"});
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_EQ(ChangeIpAction::pending(), std::nullopt);
  EXPECT_FALSE(sheetOpen());
}

TEST(BuyMoreLinkTest, OnlyTheAppsBuyHost) {
  EXPECT_TRUE(isBuyMoreLink("korvelvpn://buy"));
  EXPECT_TRUE(isBuyMoreLink(" KORVELVPN://BUY?plan=12 "));
  EXPECT_FALSE(isBuyMoreLink("korvelvpn://order?plan=12"));
  EXPECT_FALSE(isBuyMoreLink("https://buy/"));
  EXPECT_FALSE(isBuyMoreLink(""));
  EXPECT_FALSE(isBuyMoreLink(std::nullopt));
}

}  // namespace
}  // namespace korvel::app
