// A crowded home page, as people see it on a dense display: an account with several services
// and a paused one, a company invitation above the ring, the update banner over the sheet
// and the notice card under the ring. The ring keeps its least size and the block under it
// scrolls within the room that is left.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/services/business/business_state.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/services/account/business_invitation_strip.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/notifications/suspended/suspended_notice_dismissals.h"
#include "app/services/preferences/preferences.h"
#include "app/services/update/update_available_banner.h"
#include "app/services/update/update_state.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/rotating_image.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

json::Json pausedService() {
  return json::Json::parse(R"([
    {"id": 1101, "vpn_tier": "personal", "label": "Home", "location_name": "Oslo", "country": "NO",
     "ipv4": "203.0.113.11", "price": "4.5", "currency": "USD", "renewal_action": "",
     "restore_until": "2026-12-31T12:00:00Z", "can_delete": true}
  ])");
}

// The test account's paused services: two, so the banner offers both of its buttons.
json::Json twoPaused() {
  return json::Json::parse(R"([
    {"id": 1101, "vpn_tier": "personal", "label": "Home", "location_name": "Oslo", "country": "NO",
     "ipv4": "203.0.113.11", "price": "4.5", "currency": "USD", "renewal_action": "",
     "restore_until": "2026-12-31T12:00:00Z", "can_delete": true},
    {"id": 1102, "vpn_tier": "personal", "label": "", "location_name": "Paris", "country": "FR",
     "ipv4": "203.0.113.12", "price": "3", "currency": "USD", "renewal_action": "",
     "restore_until": "2027-01-15T12:00:00Z", "can_delete": true}
  ])");
}

class HomeCrowdedScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SuspendedNoticeDismissals::instance().reset();
    AppUpdateFlow::instance().reset();
    BusinessState::instance().reset();
    UpdateAvailableBanner::serverEnabled().setValue(true);
    BusinessInvitationStrip::serverEnabled().setValue(true);
  }
  void TearDown() override {
    SuspendedNoticeDismissals::instance().reset();
    AppUpdateFlow::instance().reset();
    BusinessState::instance().reset();
    Preferences::setStorage(nullptr);
  }

  testing::HomeProcessState process;
};

TEST_F(HomeCrowdedScreensTest, TheRingKeepsItsLeastSizeAndTheCardsScroll) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 2}, screen_testing::ScreenLook{"ar", 2}}) {
    SCOPED_TRACE(look.name());
    // A short window: the update card stands on the collapsed sheet, and the cards under the
    // ring still need more room than is left.
    screen_testing::AppScreen screen(look, {400, 600});
    Preferences::setStorage(nullptr);
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("customer-1");
    const ActiveServiceList services = {testing::listedDraxoService("1001", "Amsterdam, NL"),
                                        testing::listedDraxoService("1002", "Frankfurt, DE"),
                                        testing::listedDraxoService("1003", "Paris, FR"),
                                        testing::listedDraxoService("1004", "Oslo, NO")};
    testing::HomeScreenBackend backend(screen, services, {.answerHealth = true, .suspended = pausedService()});
    screen.show(HomePage::create({}));
    screen.tester().pump();
    HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
    state.update([&] {
      state._servicesList._services = services;
      state._selectedService = services.front();
      state._servicesList._servicesLoading = false;
    });
    toolkit::async::Future<void> loading = state._loadSuspendedServices().future();
    for (int i = 0; i < 10 && !loading.isReady(); ++i) screen.tester().pump(500ms);
    ASSERT_TRUE(loading.isReady());
    AppUpdateFlow::instance().state().setValue(UpdateState{
        .phase = UpdatePhase::available, .offer = UpdateOffer{.version = "2.4.0", .link = "https://www.korvelvpn.test/download"}});
    BusinessState::instance().setPendingInvitations({json::Json{{"data", {{"company_name", "Korvel Test Company"}}}}});
    for (int i = 0; i < 60; ++i) screen.tester().pump(16ms);
    screen.waitForImages();
    screen.tester().pump(16ms);

    ASSERT_TRUE(find::byKey(ui::ValueKey<std::string>::make("suspended-notice-card")).exists());
    ASSERT_TRUE(state._keys._inviteStripKey->currentGlobalRect());
    ASSERT_TRUE(state._keys._updateCardKey->currentGlobalRect());
    // The least ring of the layout the fit settled on, whole inside its slot.
    const double floor = state._ringFit._compactLayout ? (state._ringFit._tightLayout ? 64 : 80) : 120;
    const ui::Rect ring = screen.tester().getRect(find::byType<RotatingImage>());
    const ui::Rect slot = *state._keys._ringSlotKey->currentGlobalRect();
    EXPECT_GE(ring.height(), floor - 0.5) << "the ring was squeezed to " << ring.height();
    EXPECT_GE(slot.height(), floor - 0.5);
    // The block under the ring is held to the room left and scrolls; it ends above the
    // update banner.
    const ui::Rect below = *state._keys._belowRingKey->currentGlobalRect();
    const ui::Rect natural = *state._keys._belowRingNaturalKey->currentGlobalRect();
    const ui::Rect update = *state._keys._updateCardKey->currentGlobalRect();
    EXPECT_LT(below.height(), natural.height()) << "the cards do not scroll";
    EXPECT_GE(below.top, slot.bottom - 0.5);
    EXPECT_LE(below.bottom, update.top + 0.5);
    screen.screenshot("home_crowded");
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    (void)ActiveServicesCacheService::instance().clear();
    screen.tester().idle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
}

// The test account as it starts: one service, a paused one and an update on offer, on the
// window's own size, plain and dense. The update card and the paused banner's buttons each
// stay whole and pressable: neither lies over the other.
TEST_F(HomeCrowdedScreensTest, TheUpdateCardLeavesThePausedBannersButtonsFree) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"en", 2},
                                                 screen_testing::ScreenLook{"de", 1}, screen_testing::ScreenLook{"ar", 2}}) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look);
    Preferences::setStorage(nullptr);
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("customer-1");
    const ActiveServiceList services = {testing::listedDraxoService("1001", "Amsterdam, NL")};
    testing::HomeScreenBackend backend(screen, services, {.answerHealth = true, .suspended = twoPaused()});
    screen.show(HomePage::create({}));
    screen.tester().pump();
    HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
    state.update([&] {
      state._servicesList._services = services;
      state._selectedService = services.front();
      state._servicesList._servicesLoading = false;
    });
    toolkit::async::Future<void> loading = state._loadSuspendedServices().future();
    for (int i = 0; i < 10 && !loading.isReady(); ++i) screen.tester().pump(500ms);
    ASSERT_TRUE(loading.isReady());
    AppUpdateFlow::instance().state().setValue(UpdateState{
        .phase = UpdatePhase::available, .offer = UpdateOffer{.version = "2.4.0", .link = "https://www.korvelvpn.test/download"}});
    for (int i = 0; i < 60; ++i) screen.tester().pump(16ms);
    screen.waitForImages();
    screen.tester().pump(16ms);

    const std::optional<ui::Rect> update = state._keys._updateCardKey->currentGlobalRect();
    ASSERT_TRUE(update && update->height() > 0);
    for (const char* button : {"suspended-banner-renew", "suspended-banner-show"}) {
      SCOPED_TRACE(button);
      const ui::Finder found = find::byKey(ui::ValueKey<std::string>::make(button));
      ASSERT_TRUE(found.exists());
      const ui::Rect rect = screen.tester().getRect(found);
      const bool apart = rect.bottom <= update->top + 0.5 || rect.top >= update->bottom - 0.5;
      EXPECT_TRUE(apart) << "the button at " << rect.top << ".." << rect.bottom << " and the update card at "
                         << update->top << ".." << update->bottom;
      // What a press at the button's middle reaches is the button, not the card over it.
      const ui::Offset middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
      const ui::RenderObject* target = &screen.tester().renderObject(found);
      bool reached = false;
      for (const auto& hit : screen.tester().hitTestPath(middle)) reached = reached || hit.get() == target;
      EXPECT_TRUE(reached) << "a press on the button does not reach it";
    }
    screen.screenshot("home_paused_and_update");
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    (void)ActiveServicesCacheService::instance().clear();
    screen.tester().idle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
}

}  // namespace
}  // namespace korvel::app
