// The inbox screen against the local HTTPS backend over real TLS: opening it refreshes both
// feeds and lists what the backend keeps for the account; tapping an unread item marks it
// read there, so that the next refresh still finds it read and the unread count follows.
// The screen is the real one, mounted in the widget tester; the backend answers in real time.

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/announcements/announcements_page.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/inbox/inbox_sync.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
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
    Announcements::reset();
    ServerNotifications::reset();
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
      Announcements::reset();
      ServerNotifications::reset();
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
    // A notification opens once its read mark was answered.
    ASSERT_TRUE(driveUntil([&] { return shows(NotificationSheet::kKey); })) << "the item's sheet shows";
    ui::Navigator::of(tester->element(find::byKey(key(NotificationSheet::kKey)))).pop();
    tester->pump(std::chrono::seconds(1));
  }

  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> pageScope;
};

TEST_F(AnnouncementsPageTlsTest, ItListsTheBackendsItemsAndATappedOneStaysRead) {
  showPage();
  // Both feeds are fetched at once: every row, whichever feed answers first.
  const std::vector<std::string> rows{"inbox-row-announcement:71", "inbox-row-announcement:72",
                                      "inbox-row-announcement:73", "inbox-row-push:501",
                                      "inbox-row-push:502"};
  ASSERT_TRUE(driveUntil([&] { return std::all_of(rows.begin(), rows.end(), [&](const std::string& r) { return shows(r); }); }));
  EXPECT_EQ(currentInboxUnread(), 5) << "three announcements and two notifications";
  EXPECT_EQ(server->requestCount("GET", "/notifications"), 1u);
  EXPECT_EQ(server->requestCount("GET", "/announcements"), 1u);

  tapAndClose("inbox-row-push:501");
  EXPECT_EQ(currentInboxUnread(), 4) << "marked here at once";
  ASSERT_TRUE(driveUntil([&] { return readOnBackend("notifications", 501); }));
  EXPECT_EQ(currentInboxUnread(), 4);
  EXPECT_FALSE(readOnBackend("notifications", 502));

  tapAndClose("inbox-row-announcement:72");
  EXPECT_EQ(currentInboxUnread(), 3);
  ASSERT_TRUE(driveUntil([&] { return readOnBackend("announcements", 72); }));

  // Opened again, the screen refreshes: both stay read, and a read item sends no mark.
  tester->pumpWidget(ui::SizedBox::create({}));
  int refreshed = 0;
  int notificationsRefreshed = 0;
  toolkit::async::ListenerHandle listening = Announcements::items().addScopedListener([&] { ++refreshed; });
  toolkit::async::ListenerHandle listeningToo =
      ServerNotifications::items().addScopedListener([&] { ++notificationsRefreshed; });
  showPage();
  // The stores publish their kept lists first, then the refreshed ones.
  ASSERT_TRUE(driveUntil([&] {
    return refreshed > 0 && notificationsRefreshed > 0 && server->requestCount("GET", "/notifications") == 2 &&
           server->requestCount("GET", "/announcements") == 2;
  })) << "both stores refreshed";
  EXPECT_EQ(server->requestCount("GET", "/notifications"), 2u);
  EXPECT_EQ(server->requestCount("GET", "/announcements"), 2u);
  EXPECT_EQ(currentInboxUnread(), 3);
  for (const Announcement& a : Announcements::items().value()) EXPECT_EQ(a.unread(), a.id() != 72) << a.id();
  tapAndClose("inbox-row-push:501");
  tester->idle();
  EXPECT_EQ(server->requestCount("POST", "/notifications/501/read"), 1u);
}

}  // namespace
}  // namespace korvel::app
