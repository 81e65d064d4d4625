// The sheets on the home page: the services sheet with its stops following the measured
// content, its toggles, the ring fitted above it on screens of several sizes and around a
// fold, and the home sheet for a guest and for an account without services; and how they
// look (screenshots).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/utils/navigation/tv_device.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/rotating_image.h"
#include "app/widgets/home/sheet_frame/vpn_sheet.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

ActiveServiceList someServices(int count) {
  static const char* places[] = {"Paris, FR", "Oslo, NO", "Tokyo, JP", "Madrid, ES", "Berlin, DE", "Lisbon, PT",
                                 "Rome, IT", "Vienna, AT"};
  ActiveServiceList out;
  for (int i = 0; i < count; ++i) out.push_back(testing::listedDraxoService("svc-" + std::to_string(i + 1), places[i % 8]));
  return out;
}

class HomeSheetPageTest : public ::testing::Test {
 protected:
  HomeSheetPageTest() {
    MyAPI::reset();
    backend = toolkit::http::FakeHttpAdapter::create(tester.executor());
    ApiEndpoint::setContext(testing::fakeEndpointContext(tester.executor(), backend));
  }
  ~HomeSheetPageTest() override { tester.pumpWidget(ui::SizedBox::create({})); }

  // The page in a window of `size`, with the screen's data given (a fold, insets).
  void mount(ui::Size size, std::optional<ui::MediaQueryData> media = std::nullopt) {
    ui::WidgetPtr page = HomePage::create({});
    if (media) {
      media->size = size;
      page = ui::MediaQuery::create({.data = *media, .child = page});
    }
    tester.pumpWidget(ui::Localizations::create({.localizations = widget_testing::texts({}), .child = page}), size);
    tester.pump();
  }
  HomePageState& state() { return tester.state<HomePageState>(find::byType<HomePage>()); }
  void signIn() { MyAPI::accessToken = testing::accessTokenOf("customer-1"); }
  void showServices(int count) {
    HomePageState& page = state();
    page.update([&] {
      page._servicesList._services = someServices(count);
      page._selectedService = page._servicesList._services.front();
      page._servicesList._servicesLoading = false;
    });
    settle();
  }
  // Frames until the measuring loop has settled (the idle halo keeps animating, so frames
  // are always asked for).
  void settle() {
    for (int i = 0; i < 60; ++i) tester.pump(16ms);
  }
  ui::Rect rectOf(const std::shared_ptr<const ui::GlobalKey>& key) { return *key->currentGlobalRect(); }
  double sheetTop() { return rectOf(state()._sheet._vpnSheetKey).bottom - state()._sheet._homeSheetMinPx; }

  testing::HomeProcessState process;
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> backend;
};

TEST_F(HomeSheetPageTest, TheCollapsedStopFollowsTheMeasuredBlock) {
  signIn();
  mount({400, 720});
  showServices(3);
  HomePageState& page = state();
  ASSERT_TRUE(page._sheet._collapsedBlockHeight);
  const ui::Rect block = tester.getRect(find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-a-collapsed")));
  EXPECT_NEAR(*page._sheet._collapsedBlockHeight, block.height(), 0.5);
  const ui::Rect area = rectOf(page._sheet._vpnSheetKey);
  const double island = VpnSheet::islandHeight(area.width());
  ASSERT_TRUE(page._sheet._vpnSheetMinSize);
  EXPECT_NEAR(*page._sheet._vpnSheetMinSize * area.height(), block.height() + island + 24, 1.0);
  // Collapsed, the sheet shows exactly its collapsed block.
  ASSERT_TRUE(page._sheet._vpnSheetController->isAttached());
  EXPECT_NEAR(page._sheet._vpnSheetController->size(), *page._sheet._vpnSheetMinSize, 1e-9);
  EXPECT_NEAR(rectOf(page._sheet._vpnSheetKey).bottom - block.bottom, 24, 1.0);
  // The list's content was measured by the list, or the top is the full room.
  EXPECT_LE(page._sheet._vpnSheetMaxSize, 1.0);
  EXPECT_GE(page._sheet._vpnSheetMaxSize, *page._sheet._vpnSheetMinSize);
}

TEST_F(HomeSheetPageTest, TappingTheIslandOpensTheSheetOverTheCardsAndTheTrayClosesIt) {
  signIn();
  mount({400, 720});
  showServices(6);
  HomePageState& page = state();
  const double collapsed = *page._sheet._vpnSheetMinSize;
  tester.tap(find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-island")));
  settle();
  EXPECT_GT(page._sheet._vpnSheetController->size(), collapsed + 0.1);
  // Above its collapsed stop the sheet covers: the cards under the ring hide.
  EXPECT_TRUE(page._sheet._sheetCovering);
  EXPECT_TRUE(page._sheetIsOpen());
  page._animateSheet(false).ignore();
  settle();
  EXPECT_NEAR(page._sheet._vpnSheetController->size(), collapsed, 1e-9);
  EXPECT_FALSE(page._sheet._sheetCovering);
  // The power button's jump: straight to the top, clamped to the highest stop.
  page._jumpSheet(true);
  tester.pump();
  EXPECT_NEAR(page._sheet._vpnSheetController->size(), page._sheet._vpnSheetMaxSize, 1e-9);
}

TEST_F(HomeSheetPageTest, AGrowingCollapsedBlockTakesACollapsedSheetAlongButNotAnOpenOne) {
  signIn();
  mount({400, 720});
  showServices(3);
  HomePageState& page = state();
  const double before = *page._sheet._vpnSheetMinSize;
  page._onCollapsedHeight(*page._sheet._collapsedBlockHeight + 40);
  settle();
  EXPECT_NEAR(*page._sheet._vpnSheetMinSize, before + 40 / rectOf(page._sheet._vpnSheetKey).height(), 1e-6);
  EXPECT_NEAR(page._sheet._vpnSheetController->size(), *page._sheet._vpnSheetMinSize, 1e-9);
  // Opened by the user, it stays where it is.
  page._sheet._vpnSheetController->jumpTo(0.8);
  settle();
  const double open = page._sheet._vpnSheetController->size();
  page._onCollapsedHeight(*page._sheet._collapsedBlockHeight + 30);
  settle();
  EXPECT_NEAR(page._sheet._vpnSheetController->size(), open, 1e-9);
}

TEST_F(HomeSheetPageTest, SearchingRaisesTheSheetAndPutsItBackAfterwards) {
  signIn();
  mount({400, 720});
  showServices(6);
  HomePageState& page = state();
  const double collapsed = page._sheet._vpnSheetController->size();
  page._onSearchActive(true);
  settle();
  EXPECT_NEAR(page._sheet._vpnSheetController->size(), page._sheet._vpnSheetMaxSize, 1e-9);
  page._onSearchActive(false);
  settle();
  EXPECT_NEAR(page._sheet._vpnSheetController->size(), collapsed, 1e-6);
  // A move during the search keeps the sheet where the user left it.
  page._onSearchActive(true);
  settle();
  page._sheet._sheetPxBeforeSearch.reset();
  page._onSearchActive(false);
  settle();
  EXPECT_NEAR(page._sheet._vpnSheetController->size(), page._sheet._vpnSheetMaxSize, 1e-9);
}

struct FitCase {
  const char* name;
  ui::Size window;
  double bottomInset;
};

class HomeRingFitTest : public HomeSheetPageTest, public ::testing::WithParamInterface<FitCase> {};

// The ring and the block under it fit between the top of the page and the collapsed sheet, on
// phones of several heights, a wide window and with a system bar along the bottom.
TEST_P(HomeRingFitTest, TheRingAndItsBlockClearTheCollapsedSheet) {
  const FitCase& c = GetParam();
  signIn();
  mount(c.window, ui::MediaQueryData{.padding = ui::EdgeInsets::only({.bottom = c.bottomInset})});
  showServices(4);
  HomePageState& page = state();
  const ui::Rect ring = tester.getRect(find::byType<RotatingImage>());
  const ui::Rect below = rectOf(page._keys._belowRingKey);
  EXPECT_LE(ring.bottom, sheetTop() + 0.5);
  EXPECT_LE(below.bottom, sheetTop() + 0.5);
  // Compact only where the room is short.
  const double room = sheetTop() - rectOf(page._keys._ringSlotKey).top;
  if (room >= 400) {
    EXPECT_FALSE(page._ringFit._compactLayout);
  }
  ASSERT_TRUE(page._ringFit._ringFitSize);
  // A settled fit: one more pass changes nothing.
  const auto fit = page._ringFit._ringFitSize;
  const bool compact = page._ringFit._compactLayout;
  page._fitRingAboveSheet();
  tester.pump(16ms);
  EXPECT_EQ(page._ringFit._ringFitSize, fit);
  EXPECT_EQ(page._ringFit._compactLayout, compact);
}

INSTANTIATE_TEST_SUITE_P(Screens, HomeRingFitTest,
                         ::testing::Values(FitCase{"phone_720", {400, 720}, 0}, FitCase{"phone_640", {360, 640}, 0},
                                           FitCase{"phone_560", {360, 560}, 0}, FitCase{"tall_900", {412, 900}, 0},
                                           FitCase{"wide", {1280, 800}, 0}, FitCase{"system_bar", {400, 720}, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a TV the shell keeps 5 % of the screen free at the bottom: the collapsed sheet holds it
// under its block, the air under the block shrinks by it, and the ring still clears the sheet.
TEST_F(HomeSheetPageTest, OnATvTheShellInsetSitsUnderTheSheetAndTheRingClearsIt) {
  struct TvOff {
    ~TvOff() { TvDeviceTesting::reset(); }
  } tvOff;
  TvDeviceTesting::reset();
  ASSERT_TRUE(TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"}));
  signIn();
  mount({400, 720});
  showServices(4);
  HomePageState& page = state();
  const double inset = 0.05 * 720;
  const ui::Rect area = rectOf(page._sheet._vpnSheetKey);
  const double island = VpnSheet::islandHeight(area.width());
  ASSERT_TRUE(page._sheet._collapsedBlockHeight);
  EXPECT_NEAR(page._sheet._homeSheetMinPx,
              *page._sheet._collapsedBlockHeight + island + std::max(4.0, 24 - inset) + inset, 1.0);
  EXPECT_LE(tester.getRect(find::byType<RotatingImage>()).bottom, sheetTop() + 0.5);
  EXPECT_LE(rectOf(page._keys._belowRingKey).bottom, sheetTop() + 0.5);
}

TEST_F(HomeSheetPageTest, AShortScreenGoesCompactAndCapsTheBlockUnderTheRing) {
  signIn();
  mount({360, 360});
  showServices(3);
  HomePageState& page = state();
  EXPECT_TRUE(page._ringFit._compactLayout)
      << "slot " << rectOf(page._keys._ringSlotKey).top << ".." << rectOf(page._keys._ringSlotKey).bottom << " block "
      << rectOf(page._keys._belowRingNaturalKey).height() << " sheet top " << sheetTop() << " clearance "
      << page._sheet._sheetClearance;
  EXPECT_FALSE(page._ringFit._tightLayout);
  const ui::Rect ring = tester.getRect(find::byType<RotatingImage>());
  EXPECT_LE(ring.bottom, sheetTop() + 0.5);
}

ui::MediaQueryData foldAt(double top, double bottom) {
  return {.displayFeatures = {ui::DisplayFeature{.bounds = ui::Rect::fromLTRB(0, top, 400, bottom),
                                                 .type = ui::DisplayFeature::Type::fold,
                                                 .state = ui::DisplayFeature::State::postureHalfOpened}}};
}

TEST_F(HomeSheetPageTest, AFoldWithRoomAboveItKeepsTheRingAndItsBlockAboveIt) {
  signIn();
  // A fold across the middle third of a 720-high window, low enough for the ring.
  mount({400, 720}, foldAt(420, 440));
  showServices(3);
  HomePageState& page = state();
  EXPECT_TRUE(page._ringFit._ringAboveFold);
  EXPECT_LE(tester.getRect(find::byType<RotatingImage>()).bottom, 420 + 0.5);
  EXPECT_LE(rectOf(page._keys._belowRingKey).bottom, 420 + 0.5);
  // The collapsed sheet reaches up to the fold, and has no middle stop.
  EXPECT_NEAR(rectOf(page._sheet._vpnSheetKey).bottom - page._sheet._homeSheetMinPx, 440, 1.0);
  EXPECT_FALSE(page._sheet._vpnSheetMidSize);
}

TEST_F(HomeSheetPageTest, AFoldTooHighForTheBlockPutsTheRingAboveAndTheBlockBelowIt) {
  signIn();
  mount({400, 720}, foldAt(250, 270));
  showServices(3);
  HomePageState& page = state();
  EXPECT_FALSE(page._ringFit._ringAboveFold);
  // Tried compact once for the fold.
  EXPECT_TRUE(page._ringFit._foldCompactTried);
  const ui::Rect ring = tester.getRect(find::byType<RotatingImage>());
  EXPECT_LE(ring.bottom, 250 + 0.5);
  // The spacer moved the block under the ring below the fold.
  EXPECT_GT(page._ringFit._belowLabelSpacer, 0);
  EXPECT_GE(rectOf(page._keys._belowRingKey).top, 270 + 4 - 0.5);
  EXPECT_LE(rectOf(page._keys._belowRingKey).bottom, sheetTop() + 0.5);
}

// A guest's sheet holds the sign-in and sign-up buttons at its fixed size (their pages open
// through the real root: app/main/root/tests/tls/signed_out_root_tls_test.cpp).
TEST_F(HomeSheetPageTest, AGuestGetsTheFixedSheetWithItsSignInButtons) {
  mount({400, 720});
  settle();
  HomePageState& page = state();
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("guest-login"))).size(), 1u);
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("guest-sign_up"))).size(), 1u);
  const double H = rectOf(page._sheet._vpnSheetKey).height();
  EXPECT_NEAR(page._sheet._homeSheetMinSize, std::max((24.7 + 24 + 56) / H, 0.12), 1e-9);
  EXPECT_DOUBLE_EQ(page._sheet._homeSheetMaxSize, page._sheet._homeSheetMinSize);
  // The ring clears the guest sheet too.
  EXPECT_LE(tester.getRect(find::byType<RotatingImage>()).bottom, sheetTop() + 0.5);
}

TEST_F(HomeSheetPageTest, ANarrowGuestSheetIsSizedForStackedButtons) {
  mount({340, 720});
  settle();
  EXPECT_NEAR(state()._sheet._homeSheetMinSize * rectOf(state()._sheet._vpnSheetKey).height(), 24.7 + 24 + 124, 1e-6);
}

TEST_F(HomeSheetPageTest, AnAccountWithoutServicesSeesLoadingThenTheEmptyHome) {
  signIn();
  mount({400, 800});
  HomePageState& page = state();
  // The page's own first load has started (its backend never answers).
  tester.pump(3s);
  page.update([&] { page._servicesList._servicesLoading = true; });
  settle();
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("initial-services-loading"))).size(), 1u);
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("no-active-servers-yet"))).size(), 0u);
  // The fake backend answered the load with an error: the sheet can grow and is no empty home.
  page.update([&] { page._servicesList._servicesLoading = false; });
  settle();
  ASSERT_TRUE(page._homeError);
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("no-active-servers-yet"))).size(), 0u);
  EXPECT_DOUBLE_EQ(page._sheet._homeSheetMaxSize, 0.8);
  page.update([&] {
    page._homeError.reset();
    page._servicesList._services.clear();
    // The stopped services were loaded and there are none.
    page._suspended._suspendedFailed = false;
    page._suspended._suspendedLoading = false;
  });
  settle();
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("initial-services-loading"))).size(), 0u);
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("no-active-servers-yet"))).size(), 1u);
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("home-add-server"))).size(), 1u);
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("home-reload-list"))).size(), 1u);
  const double H = rectOf(page._sheet._vpnSheetKey).height();
  EXPECT_NEAR(page._sheet._homeSheetMinSize, std::clamp((12 + 160.7) / H, 0.2, 0.34), 1e-9);
  EXPECT_DOUBLE_EQ(page._sheet._homeSheetMaxSize, page._sheet._homeSheetMinSize);
}

// The fixed sheet of an account whose first list still loads, and of one without services:
// the add-server and reload buttons lie inside the sheet and the 400 x 720 window, in every
// look (the loading sheet used to cut the reload button off at the window's bottom edge).
TEST(HomeSheetScreens, TheFixedSheetOfAnAccountWithoutAListShowsBothButtons) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::HomeProcessState process;
  for (const bool loading : {true, false}) {
    for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
      SCOPED_TRACE(std::string(loading ? "loading " : "empty ") + look.name());
      screen_testing::AppScreen screen(look);
      MyAPI::reset();
      MyAPI::accessToken = testing::accessTokenOf("customer-1");
      testing::HomeScreenBackend backend(screen, {}, {.listServices = !loading});
      screen.show(HomePage::create({}));
      screen.tester().pump();
      HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
      // The first list is still on its way, or it came and was empty.
      state.update([&] { state._servicesList._servicesLoading = loading; });
      for (int i = 0; i < 40; ++i) screen.tester().pump(16ms);
      EXPECT_EQ(screen.tester().elements(find::byKey(ui::ValueKey<std::string>::make("initial-services-loading"))).size(),
                loading ? 1u : 0u);
      EXPECT_EQ(screen.tester().elements(find::byKey(ui::ValueKey<std::string>::make("no-active-servers-yet"))).size(),
                loading ? 0u : 1u);
      const ui::Rect sheet = *state._sheet._vpnSheetKey->currentGlobalRect();
      EXPECT_NEAR(sheet.bottom, 720, 0.5);
      const double sheetTop = sheet.bottom - state._sheet._homeSheetMinPx;
      for (const char* button : {"home-add-server", "home-reload-list"}) {
        const ui::Rect r = screen.tester().getRect(find::byKey(ui::ValueKey<std::string>::make(button)));
        EXPECT_GE(r.top, sheetTop - 0.5) << button;
        EXPECT_LE(r.bottom, sheet.bottom + 0.5) << button << " is cut off by the window's edge";
      }
      screen.waitForImages();
      screen.tester().pump(16ms);
      screen.screenshot(std::string("home_sheet_") + (loading ? "first_load" : "no_services"));
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      MyAPI::reset();
      ApiEndpoint::setContext({});
    }
  }
}

// How the sheets look: the services sheet at each of its stops over the page with a few
// services, the guest sheet, and the sheet of an account without services.
TEST(HomeSheetScreens, TheSheetsAtTheirStops) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::HomeProcessState process;
  VpnStatusDesignFlag::design().setValue(VpnStatusDesign::gearC);
  struct Shot {
    const char* name;
    bool signedIn;
    int services;
    int stop;  // 0 collapsed, 1 middle, 2 open
  };
  for (const Shot shot : {Shot{"collapsed", true, 6, 0}, Shot{"middle", true, 6, 1}, Shot{"open", true, 6, 2},
                          Shot{"guest", false, 0, 0}, Shot{"empty_account", true, 0, 0}}) {
    for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
      SCOPED_TRACE(std::string(shot.name) + " " + look.name());
      screen_testing::AppScreen screen(look);
      MyAPI::reset();
      if (shot.signedIn) MyAPI::accessToken = testing::accessTokenOf("customer-1");
      const ActiveServiceList services = someServices(shot.services);
      testing::HomeScreenBackend backend(screen, services);
      screen.show(HomePage::create({}));
      screen.tester().pump();
      HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
      state.update([&] {
        state._servicesList._services = services;
        state._selectedService = services.empty() ? nullptr : services.front();
        state._servicesList._servicesLoading = false;
      });
      for (int i = 0; i < 40; ++i) screen.tester().pump(16ms);
      EXPECT_FALSE(state._homeError);
      if (shot.stop > 0 && state._sheet._vpnSheetController->isAttached()) {
        const double target = shot.stop == 2
                                  ? state._sheet._vpnSheetMaxSize
                                  : state._sheet._vpnSheetMidSize.value_or(
                                        (*state._sheet._vpnSheetMinSize + state._sheet._vpnSheetMaxSize) / 2);
        state._sheet._vpnSheetController->jumpTo(target);
        for (int i = 0; i < 30; ++i) screen.tester().pump(16ms);
      }
      screen.waitForImages();
      screen.tester().pump(16ms);
      screen.screenshot(std::string("home_sheet_") + shot.name);
      screen.expectCleanAssets();
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      MyAPI::reset();
      ApiEndpoint::setContext({});
    }
  }
}

}  // namespace
}  // namespace korvel::app
