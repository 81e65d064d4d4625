/*
 * Runs the inbox page against a backend answered in process. SetUp points ApiEndpoint at the fake
 * adapter, whose handler passes each request to answer(), so what a test puts in with setItems is
 * what the page's requests get back. Adapter and page share the screen tester's executor, so an
 * answer arrives only when a test pumps virtual time. Preferences, MyAPI, the inbox state and the
 * endpoint context are static, so they are reset both before and after a test.
 */
#pragma once

// The inbox page's world: the program's screen (fonts, shipped texts, virtual time) with a
// home screen underneath, preferences in memory, and the API client whose requests the test
// backend's notification and inbox routes answer in process. A route's answers can be held
// back by a span of virtual time, made to fail a number of times, or replaced.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/announcements/announcements_page.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/pages/announcements/testing/announcement_test_basics.h"
#include "app/pages/announcements/testing/announcement_test_feed.h"
#include "app/services/account/business_invitation_strip.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::inbox_testing {

using namespace announcement_testing;

// A server notification in its feed form.
inline json::Json notificationItem(int id, const std::string& title, const std::string& createdAt,
                                   const std::string& category = "", const std::string& payload = "",
                                   const std::string& itemKey = "", const json::Json& serviceId = nullptr) {
  // The body is derived from the title: "Trial" gets the body "Trial body", so a test can look for
  // either text on its own.
  return {{"id", id},         {"title", title},       {"body", title + " body"}, {"created_at", createdAt},
          {"category", category}, {"payload", payload}, {"key", itemKey},          {"service_id", serviceId}};
}

inline json::Json announcementItem(int id, const std::string& title, const std::string& publishedAt,
                                   const std::string& slug = "", const std::string& kind = "news") {
  // An empty slug is replaced by one made from the id, so id 7 gets "a-7" and two items with
  // different ids do not share a slug.
  return announcement_testing::announcementJson({.id = id,
                                                 .title = title,
                                                 .body = title + " body",
                                                 .publishedAt = publishedAt,
                                                 .slug = slug.empty() ? "a-" + std::to_string(id) : slug,
                                                 .kind = kind});
}

inline LoggedReminder reminderItem(std::int64_t id, const std::string& title, const char* firesAt,
                                   ReminderCategory category = ReminderCategory::renewal, const std::string& payload = "home") {
  return {.id = id, .category = category, .title = title, .body = title + " body", .payload = payload, .firesAt = wallAt(firesAt)};
}

// The routes are a protected base, so a test body can call their helpers directly.
class InboxPageWorld : public ::testing::Test, protected app::testing::InboxBackendRoutes {
 protected:
  explicit InboxPageWorld(screen_testing::ScreenLook look = {"en", 1}) : screen(look) {}

  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    // Leftovers of an earlier test go first, since signIn below writes into the MyAPI state that
    // reset() empties.
    Preferences::setStorage(nullptr);
    MyAPI::reset();
    resetInbox();
    fake->setHandler([this](const http::FakeRequest& r) { return answer(r); });
    ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), fake));
    signIn("1001");
    // Both feeds start as empty lists; a test replaces them before it opens the inbox.
    setItems("announcements", json::Json::array());
    setItems("notifications", json::Json::array());
  }

  void TearDown() override {
    // The order matters: the page is unmounted first, then the client is closed, and idle() runs
    // what is left on the executor before the static state is reset beneath it.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    MyAPI::_http().close(true);
    screen.tester().idle();
    MyAPI::reset();
    resetInbox();
    // The context was built from this fixture's executor and adapter, so it is replaced before
    // they are destroyed.
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  static void resetInbox() {
    app::testing::resetInboxState();
    BusinessInvitationStrip::serverEnabled().setValue(true);
  }

  // A fresh home screen, then the inbox pushed over it, loaded. The virtual wall clock
  // starts at 2026-01-01: reminders of 2025 are delivered.
  void openInbox() {
    // Unmounts what an earlier call showed, so a test can open the inbox a second time with new
    // page state.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }}));
    // The builder runs in this pump and sets home, which the next line dereferences.
    screen.tester().pump();
    AnnouncementsPage::open(ui::Navigator::of(*home)).ignore();
    // Two seconds of virtual time pass in all: an answer held back for three seconds is still
    // outstanding when this returns.
    screen.tester().pump(1s);
    screen.tester().pump(1s);
  }

  void pump(time::Duration d = 1s) { screen.tester().pump(d); }
  void tap(const std::string& k) {
    screen.tester().tap(find::byKey(key(k)));
    pump();
  }
  bool shows(const std::string& k) { return !screen.tester().elements(find::byKey(key(k))).empty(); }
  std::size_t textCount(const std::string& text) { return screen.tester().elements(find::text(text)).size(); }
  bool sheetOpen() { return shows(NotificationSheet::kKey); }
  void closeSheet() {
    // The navigator is looked up from the sheet's own element, so the sheet has to be open.
    ui::Navigator::of(screen.tester().element(find::byKey(key(NotificationSheet::kKey)))).pop();
    pump();
  }

  // The rows' identities from top to bottom.
  std::vector<std::string> rowsTopDown(const std::vector<std::string>& identities) {
    // Identities without a row on the screen are left out, so the result can be shorter than the
    // list passed in.
    std::vector<std::pair<double, std::string>> found;
    for (const std::string& id : identities) {
      const std::string k = "inbox-row-" + id;
      if (shows(k)) found.emplace_back(screen.tester().getRect(find::byKey(key(k))).top, id);
    }
    // Pairs sort by top edge first: push:1 at 120 and local:2 at 60 give local:2, push:1.
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& [top, id] : found) out.push_back(id);
    return out;
  }

  void signIn(const std::string& owner) { MyAPI::_adoptTokens(testing::accessTokenOf(owner, std::chrono::hours(1)), "rt-" + owner); }

  std::size_t sent(const std::string& method, const std::string& route) const { return sentTo(*fake, method, route); }
  bool hiddenOnBackend(const char* kind, int id) {
    // Reads the backend's kept items and not the screen. An unknown id gives false just as a
    // visible item does, so a false result does not show that the item exists.
    for (const json::Json& item : kept(kind)) {
      if (item["id"].get<int>() == id) return item.value("hidden", false);
    }
    return false;
  }

  screen_testing::AppScreen screen;
  // Belongs to the Builder mounted by openInbox; null until then.
  ui::BuildContext* home = nullptr;
  // Has to stay below screen: members are initialized in the order of declaration, and this one
  // takes the executor from screen.
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(screen.tester().executor());
};

}  // namespace korvel::app::inbox_testing
