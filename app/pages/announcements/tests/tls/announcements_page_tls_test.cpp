// The inbox screen against the local HTTPS backend over real TLS: opening it refreshes both
// feeds and lists what the backend keeps for the account; tapping an unread item marks it
// read there, so that the next refresh still finds it read and the unread count follows.
// The screen is the real one, mounted in the widget tester; the backend answers in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/pages/announcements/announcements_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/notifications/inbox_items.h"
#include "app/services/notifications/inbox_sync.h"
#include "app/services/notifications/inbox_unread.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "testing/backend/service_api/notification_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using Routes = korvel::testing::backend::NotificationRoutes;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

class AnnouncementsPageTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    clearServerInboxUnread();
    InboxItems::clear();
    tester = std::make_unique<ui::WidgetTester>();
    pageScope = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
  }
  void TearDown() override {
    if (active) {
      tester->pumpWidget(ui::SizedBox::create({}));
      MyAPI::_http().close(true);
      tester->idle();
      pageScope.reset();
      tester.reset();
      clearServerInboxUnread();
      InboxItems::clear();
    }
    RefreshingTlsTest::TearDown();
  }

  void showPage() {
    tester->pumpWidget(widget_testing::app(AnnouncementsPage::create({}),
                                           widget_testing::texts({{"announcements_title", "Announcements"},
                                                                  {"announcements_empty", "No announcements yet."},
                                                                  {"close", "Close"}})));
  }

  // Runs the page's loop and the network together until done (a safety bound, not a timing).
  bool driveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return pumpUntil(done, limit, [&] {
      tester->pump();
    });
  }

  bool shows(const std::string& rowKey) { return !tester->elements(find::byKey(key(rowKey))).empty(); }
  bool readOnBackend(const char* kind, long long id) {
    for (const json::Json& item : Routes::items(server->serviceApi().state(), kind)) {
      if (item["id"].get<long long>() == id) return !item["read_at"].is_null();
    }
    return false;
  }
  void tapAndClose(const std::string& rowKey) {
    tester->tap(find::byKey(key(rowKey)));
    tester->pump(std::chrono::seconds(1));
    ASSERT_EQ(tester->elements(find::byKey(key(announcements_page::kNoticeCloseKey))).size(), 1u) << "the item's text shows";
    tester->tap(find::byKey(key(announcements_page::kNoticeCloseKey)));
    tester->pump(std::chrono::seconds(1));
  }

  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> pageScope;
};

TEST_F(AnnouncementsPageTlsTest, ItListsTheBackendsItemsAndATappedOneStaysRead) {
  showPage();
  ASSERT_TRUE(driveUntil([&] { return shows("inbox-row-notification-502"); }));
  for (const char* row : {"inbox-row-announcement-71", "inbox-row-announcement-72", "inbox-row-announcement-73",
                          "inbox-row-notification-501"}) {
    EXPECT_TRUE(shows(row)) << row;
  }
  EXPECT_EQ(currentInboxUnread(), 5) << "three announcements and two notifications";
  EXPECT_EQ(server->requestCount("GET", "/notifications"), 1u);
  EXPECT_EQ(server->requestCount("GET", "/announcements"), 1u);

  tapAndClose("inbox-row-notification-501");
  ASSERT_TRUE(driveUntil([&] { return currentInboxUnread() == 4; }));
  EXPECT_TRUE(readOnBackend("notifications", 501));
  EXPECT_FALSE(readOnBackend("notifications", 502));

  tapAndClose("inbox-row-announcement-72");
  ASSERT_TRUE(driveUntil([&] { return currentInboxUnread() == 3; }));
  EXPECT_TRUE(readOnBackend("announcements", 72));

  // Opened again, the screen refreshes: both stay read, and a read item sends no mark.
  tester->pumpWidget(ui::SizedBox::create({}));
  int refreshed = 0;
  toolkit::async::ListenerHandle listening = InboxItems::changes().addScopedListener([&] { ++refreshed; });
  showPage();
  ASSERT_TRUE(driveUntil([&] { return refreshed > 0; }));
  EXPECT_EQ(server->requestCount("GET", "/notifications"), 2u);
  EXPECT_EQ(server->requestCount("GET", "/announcements"), 2u);
  EXPECT_EQ(currentInboxUnread(), 3);
  for (const Announcement& a : InboxItems::announcements()) EXPECT_EQ(a.unread(), a.id() != 72) << a.id();
  tapAndClose("inbox-row-notification-501");
  tester->idle();
  EXPECT_EQ(server->requestCount("POST", "/notifications/501/read"), 1u);
}

}  // namespace
}  // namespace korvel::app
