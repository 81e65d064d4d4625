// The home page of an account with a service and three suspended ones (one paused with a
// deadline, one being restored, one free), as people see it through the program's theme,
// fonts and shipped texts: nothing opens the delete dialog until its button is pressed, the
// notice card and the section count the same services, the section keeps the sheet's side
// margins and its tier badges speak the user's language.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/notifications/suspended/suspended_notice_dismissals.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The backend's test account's suspended services.
json::Json suspendedList() {
  return json::Json::parse(R"([
    {"id": 1101, "vpn_tier": "personal", "label": "Home", "location_name": "Oslo", "country": "NO",
     "ipv4": "203.0.113.11", "price": "4.5", "currency": "USD", "renewal_action": "",
     "restore_until": "2026-12-31T12:00:00Z", "can_delete": true},
    {"id": 1102, "vpn_tier": "shared", "label": "", "location_name": "Paris", "country": "FR",
     "ipv4": "203.0.113.12", "price": "3", "currency": "USD", "renewal_action": "restoring",
     "restore_until": "2027-01-15", "can_delete": true},
    {"id": 1103, "vpn_tier": "free", "location_name": "Berlin", "country": "DE", "price": "", "can_delete": false}
  ])");
}

class HomeSuspendedScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { SuspendedNoticeDismissals::instance().reset(); }
  void TearDown() override { SuspendedNoticeDismissals::instance().reset(); }
  // Takes the page down; the list it fetched and saved goes too, so the next page starts from
  // none.
  static void takeDown(screen_testing::AppScreen& screen) {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    (void)ActiveServicesCacheService::instance().clear();
    screen.tester().idle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  // The texts of the view keyed `name` and of the Text views under it.
  static std::vector<std::string> textsOf(screen_testing::AppScreen& screen, const std::string& name) {
    std::vector<ui::Element*> found = screen.tester().elements(find::byKey(key(name)));
    const std::vector<ui::Element*> under =
        screen.tester().elements(find::descendant(find::byKey(key(name)), find::byType<ui::Text>()));
    found.insert(found.end(), under.begin(), under.end());
    std::vector<std::string> out;
    for (ui::Element* e : found) {
      const auto* text = dynamic_cast<const ui::Text*>(e->widget().get());
      if (text && !text->props.span) out.push_back(text->props.data);
    }
    return out;
  }
  static bool holds(const std::vector<std::string>& texts, const std::string& wanted) {
    return std::find(texts.begin(), texts.end(), wanted) != texts.end();
  }
  static void frames(screen_testing::AppScreen& screen, int count = 40) {
    for (int i = 0; i < count; ++i) screen.tester().pump(16ms);
  }

  testing::HomeProcessState process;
};

// The stopped services come before the account's list, as at every start: the home sheet
// shows them, then the services sheet takes over. Nothing of the stopped services' views is
// pressed on the way: no delete dialog, no renewal queued, the notice not dismissed.
TEST_F(HomeSuspendedScreensTest, TheServicesSheetTakingOverPressesNothing) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen screen({"en", 1});
  MyAPI::reset();
  MyAPI::accessToken = testing::accessTokenOf("customer-1");
  const ActiveServiceList services = {testing::listedDraxoService("1001", "Amsterdam, NL")};
  testing::HomeScreenBackend backend(screen, {}, {.answerHealth = true, .suspended = suspendedList()});
  screen.show(HomePage::create({}));
  screen.tester().pump();
  HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
  state.update([&] { state._servicesList._servicesLoading = false; });
  toolkit::async::Future<void> loading = state._loadSuspendedServices().future();
  for (int i = 0; i < 10 && !loading.isReady(); ++i) screen.tester().pump(500ms);
  frames(screen);
  ASSERT_EQ(state._suspended._suspendedServices.size(), 3u);
  ASSERT_TRUE(find::byKey(key("suspended-row-1101")).exists()) << "the home sheet shows the stopped services";
  const std::size_t announced = state._suspended._suspendedNotice().size();
  ASSERT_GT(announced, 0u);

  state.update([&] {
    state._servicesList._services = services;
    state._selectedService = services.front();
  });
  frames(screen);
  ASSERT_TRUE(state._sheet._vpnSheetController->isAttached()) << "the services sheet took over";
  ASSERT_TRUE(find::byKey(key("suspended-row-1101")).exists());
  EXPECT_FALSE(find::byType<AppConfirmDialog>().exists());
  EXPECT_FALSE(screen.logs().containsFragment("vpn_suspended_delete_opened"));
  EXPECT_FALSE(ServiceRenewalAction::pending()) << "a renewal was queued without a press";
  EXPECT_EQ(state._suspended._suspendedNotice().size(), announced) << "the notice was dismissed without a press";
  takeDown(screen);
}

TEST_F(HomeSuspendedScreensTest, NothingButItsButtonOpensTheDeleteDialog) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look);
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("customer-1");
    const ActiveServiceList services = {testing::listedDraxoService("1001", "Amsterdam, NL")};
    testing::HomeScreenBackend backend(screen, services, {.answerHealth = true, .suspended = suspendedList()});
    screen.show(HomePage::create({}));
    screen.tester().pump();
    HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
    state.update([&] {
      state._servicesList._services = services;
      state._selectedService = services.front();
      state._servicesList._servicesLoading = false;
    });
    // The page's own load of the stopped services, as a fetch starts it.
    toolkit::async::Future<void> loading = state._loadSuspendedServices().future();
    for (int i = 0; i < 10 && !loading.isReady(); ++i) screen.tester().pump(500ms);
    frames(screen);
    ASSERT_TRUE(loading.isReady()) << ::testing::PrintToString(screen.logs().formatted());
    ASSERT_EQ(state._suspended._suspendedServices.size(), 3u);
    const auto& texts = *screen.texts();

    // Loaded, drawn, the sheet opened and scrolled to the section: no dialog, no delete.
    ASSERT_TRUE(find::byKey(key("suspended-banner")).exists());
    EXPECT_TRUE(find::text(texts.tr("suspended_banner_title_many", {{"count", "2"}})).exists());
    ASSERT_TRUE(state._sheet._vpnSheetController->isAttached());
    state._sheet._vpnSheetController->jumpTo(state._sheet._vpnSheetMaxSize);
    frames(screen);
    const ui::Rect firstRow = screen.tester().getRect(find::byKey(key("suspended-row-1101")));
    if (state._sheet._homeSheetScroll && state._sheet._homeSheetScroll->hasClients()) {
      state._sheet._homeSheetScroll->jumpTo(
          std::max(0.0, state._sheet._homeSheetScroll->offset() + firstRow.top - 300));
    }
    frames(screen);
    EXPECT_FALSE(find::byType<AppConfirmDialog>().exists());
    EXPECT_FALSE(screen.logs().containsFragment("vpn_suspended_delete_opened"));

    // One count: the section counts the paused services, as the card does.
    EXPECT_EQ(textsOf(screen, "suspended-section-title"),
              std::vector<std::string>{texts.tr("suspended_section_title") + " · 2"});

    // The section keeps the sheet's 16-pixel side margins, as the services' rows do.
    const ui::Rect sheet = *state._sheet._vpnSheetKey->currentGlobalRect();
    for (const char* row : {"suspended-row-1101", "suspended-row-1102", "suspended-row-1103"}) {
      const ui::Rect r = screen.tester().getRect(find::byKey(key(row)));
      EXPECT_NEAR(r.left, sheet.left + 16, 0.5) << row;
      EXPECT_NEAR(r.right, sheet.right - 16, 0.5) << row;
    }
    EXPECT_NEAR(screen.tester().getRect(find::byKey(key("suspended-section-title"))).left, sheet.left + 16, 0.5);

    // The tier badges in the user's language.
    EXPECT_TRUE(holds(textsOf(screen, "suspended-tier-1101"), texts.tr("suspended_tier_personal")));
    EXPECT_TRUE(holds(textsOf(screen, "suspended-tier-1102"), texts.tr("suspended_tier_shared")));
    EXPECT_TRUE(holds(textsOf(screen, "suspended-tier-1103"), texts.tr("suspended_tier_free")));
    screen.waitForImages();
    screen.tester().pump(16ms);
    screen.screenshot("home_suspended_section");

    // Its button opens it.
    screen.tester().tap(find::byKey(key("suspended-delete-1101")));
    frames(screen, 20);
    EXPECT_TRUE(find::byKey(key("suspended-delete-confirm-1101")).exists());
    EXPECT_TRUE(screen.logs().containsFragment("vpn_suspended_delete_opened service_id=1101"));
    screen.tester().tap(find::text(texts.tr("suspended_delete_keep")));
    frames(screen, 20);
    EXPECT_FALSE(find::byType<AppConfirmDialog>().exists());
    screen.expectCleanAssets();
    takeDown(screen);
  }
}

}  // namespace
}  // namespace korvel::app
