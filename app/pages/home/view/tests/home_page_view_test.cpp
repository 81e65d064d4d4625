// The home page's set-up and tear-down, its layout in windows of several sizes, its ring
// presses, and the page as people see it (screenshots in every look).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/features/assistant/zel_home_hooks.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/home/model/page_bound_hook.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/services/notifications/opening/vpn_open_hooks.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/power_ring.h"
#include "app/widgets/home/rotating_image.h"
#include "app/widgets/home/vpn_gear_status.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/test_gesture.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Builds a service through the same JSON reader the app uses. The "tier" key is written only when
// `free` is true, so a service that is not free has no such key at all rather than an empty one.
// The ids matter to the callers: the status test finds the tunnel's service by comparing them with
// MyVPN's activeServiceId.
ActiveServicePtr service(const std::string& id, const std::string& location, const std::string& ipv4,
                         bool free = false) {
  json::Json record{{"id", id}, {"location", location}, {"ipv4", ipv4}};
  if (free) record["tier"] = "free";
  return ActiveService::fromJson(record);
}

// Every test mounts the page through show() and takes it away by showing a SizedBox in its place.
// The state references handed out by page() and onlyPage() hold only while that page stays
// mounted.
class HomePageViewTest : public ::testing::Test {
 protected:
  // Repeated calls update the tree rather than start a new one: the root keeps its type, so a page
  // found again under the same keys keeps its state, and one that is absent from the new root is
  // disposed of. Without a size, nullopt goes on to the tester.
  void show(ui::WidgetPtr root, std::optional<ui::Size> size = std::nullopt) {
    // Straight under the texts: a navigator would keep showing its first page.
    tester.pumpWidget(ui::Localizations::create({.localizations = widget_testing::texts({}), .child = std::move(root)}),
                      size);
    tester.pump();
  }
  ui::KeyRef pageKey(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
  HomePageState& page(const std::string& name) { return tester.state<HomePageState>(find::byKey(pageKey(name))); }
  // Looks the page up by type, so it suits tests with a single page; with two mounted, use page()
  // and the key.
  HomePageState& onlyPage() { return tester.state<HomePageState>(find::byType<HomePage>()); }

  // The order of these members matters. They are destroyed from the last to the first: the
  // executor scope goes before the tester whose executor it names, and the tester goes before
  // `process`, which puts the process-wide values back last.
  testing::HomeProcessState process;
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
};

// Two pages side by side, either of which can be taken away.
ui::WidgetPtr pages(bool first, bool second) {
  ui::WidgetList children;
  for (const auto& [shown, name] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
    if (!shown) continue;
    // The slot's key ties each Expanded to its page. When the first page is dropped, the second
    // moves from index 1 to index 0; matched by position alone it would lose its state and be
    // mounted anew.
    const ui::KeyRef slot = ui::ValueKey<std::string>::make(std::string(name) + " slot");
    children.push_back(
        ui::Expanded::create({.key = slot, .child = HomePage::create({.key = ui::ValueKey<std::string>::make(name)})}));
  }
  return ui::Row::create({.children = std::move(children)});
}

TEST_F(HomePageViewTest, WhileMountedTheHooksReachThePageAndTheyGoWithIt) {
  show(HomePage::create({}));
  HomePageState& state = onlyPage();
  // publishedBy is given the state's address, so it asks who set the hook and not merely whether
  // one is set.
  for (bool published : {publishedBy(zelSwitchProtocolHook, &state), publishedBy(zelSelectedServiceIdHook, &state),
                         publishedBy(MyVPN::state().selectedServiceIdReader, &state),
                         publishedBy(pushSelectVpnHook, &state), publishedBy(pushSelectOwnedVpnHook, &state)}) {
    EXPECT_TRUE(published);
  }
  // The controller and the assistant read the page's selection through them.
  EXPECT_EQ(MyVPN::state().selectedServiceIdReader(), std::nullopt);
  // The field is written directly, with no update() and no frame. The same hook that gave nullopt
  // above must now give "svc-7", so hooks have to read the selection when called and not keep a
  // copy from mounting.
  state._selectedService = service("svc-7", "Paris", "10.0.0.7");
  EXPECT_EQ(MyVPN::state().selectedServiceIdReader(), "svc-7");
  EXPECT_EQ(zelSelectedServiceIdHook(), "svc-7");

  // The page is disposed of here and `state` no longer refers to a live object, so the checks
  // below look at the hooks alone.
  show(ui::SizedBox::create({}));
  EXPECT_FALSE(zelSwitchProtocolHook);
  EXPECT_FALSE(zelSelectedServiceIdHook);
  EXPECT_FALSE(MyVPN::state().selectedServiceIdReader);
  EXPECT_FALSE(pushSelectVpnHook);
  EXPECT_FALSE(pushSelectOwnedVpnHook);
}

// Goes from the first page alone to both, then to the second alone. Mounting the second page hands
// it the hooks while the first is still there, so the first page's teardown must clear only hooks
// that are still its own.
TEST_F(HomePageViewTest, ThePageMountedLastKeepsItsHooksWhenTheOlderOneGoes) {
  show(pages(true, false));
  show(pages(true, true));
  // Kept as a pointer because this page is gone before the end of the test; afterwards its address
  // is compared and never followed.
  HomePageState* older = &page("first");
  HomePageState& newer = page("second");
  EXPECT_TRUE(publishedBy(zelSelectedServiceIdHook, &newer));
  newer._selectedService = service("svc-new", "Oslo", "10.0.0.2");
  show(pages(false, true));
  HomePageState& stays = page("second");
  // The page must be the same one as before. Had it been mounted again it would have published its
  // hooks afresh, and the checks below would hold whatever the older page's teardown did.
  ASSERT_EQ(&stays, &newer);
  EXPECT_NE(older, &stays);
  EXPECT_TRUE(publishedBy(zelSwitchProtocolHook, &stays));
  EXPECT_TRUE(publishedBy(pushSelectVpnHook, &stays));
  EXPECT_TRUE(publishedBy(pushSelectOwnedVpnHook, &stays));
  EXPECT_EQ(MyVPN::state().selectedServiceIdReader(), "svc-new");
  EXPECT_EQ(zelSelectedServiceIdHook(), "svc-new");
  // The tray's keys stay with the newer page too.
  HomeTrayActions::trayAction("choose").ignore();
}

TEST_F(HomePageViewTest, AHookSomebodyElseSetIsLeftAlone) {
  show(HomePage::create({}));
  // Replaces the page's reader while the page is still mounted. Its teardown then finds a function
  // it did not publish and has to leave it in place.
  MyVPN::state().selectedServiceIdReader = [] { return std::optional<std::string>("elsewhere"); };
  show(ui::SizedBox::create({}));
  // Asserted, not just expected, since the next line calls it.
  ASSERT_TRUE(MyVPN::state().selectedServiceIdReader);
  EXPECT_EQ(MyVPN::state().selectedServiceIdReader(), "elsewhere");
}

TEST_F(HomePageViewTest, TheFiveSecondTickRunsOnlyWhileMounted) {
  show(HomePage::create({}));
  // Shares ownership of the state, so that its fields can still be read after the page has been
  // unmounted. A plain reference would dangle at that point.
  std::shared_ptr<ui::StateBase> kept = onlyPage().shared_from_this();
  auto& state = static_cast<HomePageState&>(*kept);
  ASSERT_TRUE(state._polling._pollTimer);
  EXPECT_TRUE(state._polling._pollTimer->isActive());
  show(ui::SizedBox::create({}));
  // The timer is let go of, not just stopped. The 30 seconds pumped below would cover six ticks of
  // five seconds.
  EXPECT_FALSE(state._polling._pollTimer);
  // Nothing of the page runs after it is gone.
  tester.pump(std::chrono::seconds(30));
}

TEST_F(HomePageViewTest, TheUnderRingCardsAreRegisteredOnce) {
  show(HomePage::create({}));
  HomePageState& state = onlyPage();
  // Mounting alone fills the list. The size is asserted first because the next lines index it, and
  // they fix the order too: update card, invite banner, pair entry.
  ASSERT_EQ(state._keys._underRingCardKeys.size(), 3u);
  EXPECT_EQ(state._keys._underRingCardKeys[0], state._keys._updateCardKey);
  EXPECT_EQ(state._keys._underRingCardKeys[1], state._keys._inviteBannerKey);
  EXPECT_EQ(state._keys._underRingCardKeys[2], state._keys._pairEntryCardKey);
  // Registering a key that is already listed must change nothing: the size stays 3 and does not
  // become 4.
  state._keys._registerUnderRingCard(state._keys._inviteBannerKey);
  EXPECT_EQ(state._keys._underRingCardKeys.size(), 3u);
}

TEST_F(HomePageViewTest, ANewStatusDesignRedrawsThePage) {
  // Set before mounting, so the first build already has the gear and its later absence proves a
  // change.
  VpnStatusDesignFlag::design().setValue(VpnStatusDesign::gearC);
  show(HomePage::create({}));
  EXPECT_EQ(tester.elements(find::byType<VpnGearStatus>()).size(), 1u);
  // The page is not shown again after this. One frame is enough because the page itself listens to
  // the flag and rebuilds; the ring stays and gets the new design through its props.
  VpnStatusDesignFlag::applyServerDesign("current");
  tester.pump();
  EXPECT_EQ(tester.elements(find::byType<VpnGearStatus>()).size(), 0u);
  EXPECT_EQ(tester.widget<PowerRing>(find::byType<PowerRing>()).props.design, VpnStatusDesign::current);
  // Once the page is gone a change reaches nobody.
  show(ui::SizedBox::create({}));
  // A listener left behind by the page would be called here on a state that has been disposed of.
  VpnStatusDesignFlag::applyServerDesign("gear-a");
  tester.pump();
}

TEST_F(HomePageViewTest, TheAppsLifecycleReachesThePage) {
  show(HomePage::create({}));
  HomePageState& state = onlyPage();
  // Set by hand so that coming back has something to clear.
  state._free._trialDismissed = true;
  // The two flags are separate steps: inactive sets only _appInactive, hidden also sets
  // _appInBackground, and resumed clears both.
  tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::inactive);
  EXPECT_TRUE(state._reactions._appInactive);
  EXPECT_FALSE(state._reactions._appInBackground);
  tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::hidden);
  EXPECT_TRUE(state._reactions._appInBackground);
  tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::resumed);
  tester.pump();
  EXPECT_FALSE(state._reactions._appInBackground);
  EXPECT_FALSE(state._reactions._appInactive);
  // Back from the background, a dismissed trial offer may be offered again.
  EXPECT_FALSE(state._free._trialDismissed);
  show(ui::SizedBox::create({}));
  // The observer went with the page.
  tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::paused);
}

// The choice is made in order: the listed service whose id is the tunnel's, else the selection,
// else null. The selection stays on Oslo until the end, so a result of Paris or Frankfurt can only
// come from the tunnel.
TEST_F(HomePageViewTest, TheStatusNamesTheTunnelsServiceElseTheSelection) {
  show(HomePage::create({}));
  HomePageState& state = onlyPage();
  const ActiveServicePtr paris = service("paris", "Paris", "  10.0.0.1 ");
  const ActiveServicePtr oslo = service("oslo", "Oslo", "10.0.0.2");
  const ActiveServicePtr free = service("free:saved", "Frankfurt", "10.0.0.3", true);
  state._servicesList._services = {paris, oslo, free};
  state._selectedService = oslo;
  MyVPN::state().activeServiceId = std::nullopt;
  EXPECT_EQ(state._statusService(), oslo);
  MyVPN::state().activeServiceId = "paris";
  EXPECT_EQ(state._statusService(), paris);
  EXPECT_EQ(state._statusCountry(), "Paris");
  EXPECT_EQ(state._statusIp(), "10.0.0.1");
  // A tunnel of a service no longer listed: the selection.
  MyVPN::state().activeServiceId = "gone";
  EXPECT_EQ(state._statusService(), oslo);
  // A free-tier service shows no address.
  MyVPN::state().activeServiceId = "free:saved";
  EXPECT_EQ(state._statusService(), free);
  EXPECT_EQ(state._statusIp(), std::nullopt);
  EXPECT_EQ(state._statusCountry(), "Frankfurt");
  MyVPN::state().activeServiceId = std::nullopt;
  state._selectedService = nullptr;
  EXPECT_EQ(state._statusService(), nullptr);
  // With no service the country is nullopt, not an empty string.
  EXPECT_EQ(state._statusCountry(), std::nullopt);
}

TEST_F(HomePageViewTest, TheRingPressIsHeldUntilReleasedOrCancelled) {
  show(HomePage::create({}));
  HomePageState& state = onlyPage();
  // A tunnel that is up: disconnecting is the main action.
  state.update([&] { state.connectState(ConnectState::connect); });
  tester.pump();
  // Asserted because a ring that takes no taps would never show a press, and the checks below
  // would then say nothing about holding it.
  ASSERT_TRUE(tester.widget<PowerRing>(find::byType<PowerRing>()).props.tappable);
  ui::TestGesture finger = tester.startGesture(tester.getCenter(find::byType<RotatingImage>()));
  // The page's own taps (collapsing the sheet) compete for the finger: the press shows once
  // the tap's down delay has passed.
  tester.pump(std::chrono::milliseconds(150));
  EXPECT_TRUE(state._buttonPressed);
  EXPECT_TRUE(tester.widget<PowerRing>(find::byType<PowerRing>()).props.pressed);
  // The ring is at most 260 across, so 400 down from its centre is well outside it (the edge is
  // 130 away). The finger is lifted there, and the press has to be let go although it never ended
  // on the ring.
  finger.moveBy({0, 400});
  finger.up();
  tester.pump();
  EXPECT_FALSE(state._buttonPressed);
}

// The banner needs two things at once: the block flag set and the tunnel down. Each is changed
// alone here, first the flag to bring it up, then the tunnel's state to take it away.
TEST_F(HomePageViewTest, TheKillSwitchBannerShowsWhileItBlocksADownTunnel) {
  show(HomePage::create({}));
  HomePageState& state = onlyPage();
  EXPECT_EQ(tester.elements(find::byType<KillSwitchBlockedBanner>()).size(), 0u);
  state.update([&] { state._connectFlow._killSwitchBlocked = true; });
  tester.pump();
  EXPECT_EQ(tester.elements(find::byType<KillSwitchBlockedBanner>()).size(), 1u);
  // Below the ring, inside the column held under it.
  EXPECT_EQ(tester.elements(find::descendant(find::byKey(state._keys._belowRingNaturalKey),
                                             find::byType<KillSwitchBlockedBanner>()))
                .size(),
            1u);
  state.update([&] { state.connectState(ConnectState::connect); });
  tester.pump();
  EXPECT_EQ(tester.elements(find::byType<KillSwitchBlockedBanner>()).size(), 0u);
}

// `presses` says whether the key should act in that state: "vpn" acts both when up and when down,
// while the other "vpn_" keys act only in the state they fit.
struct TrayPressCase {
  const char* key;
  ConnectState state;
  bool presses;
};

class HomePageTrayTest : public HomePageViewTest, public ::testing::WithParamInterface<TrayPressCase> {};

// The tray's "vpn" keys press the connect button exactly when the tunnel's state says so;
// the connection control lets go of the held press when it acts on one.
TEST_P(HomePageTrayTest, AVpnKeyPressesTheConnectButtonWhenItsStateSaysSo) {
  const TrayPressCase& c = GetParam();
  show(HomePage::create({}));
  HomePageState& state = onlyPage();
  // The held press serves as a probe. The tray never sets it, so a value that is still true
  // afterwards means that the key did nothing.
  state.update([&] {
    state.connectState(c.state);
    state._buttonPressed = true;
  });
  tester.pump();
  // The result is not waited for; the frame pumped next lets the action run before the check.
  HomeTrayActions::trayAction(c.key).ignore();
  tester.pump();
  // Inverted because acting releases the press: "vpn_connect" on a tunnel that is up has `presses`
  // false, so _buttonPressed stays true.
  EXPECT_EQ(state._buttonPressed, !c.presses);
}

// Each of the three state-bound keys has one row where it acts and one where it must not. "choose"
// is there because it goes through the same handler without touching the button.
INSTANTIATE_TEST_SUITE_P(Keys, HomePageTrayTest,
                         ::testing::Values(TrayPressCase{"vpn", ConnectState::disconnect, true},
                                           TrayPressCase{"vpn", ConnectState::connect, true},
                                           TrayPressCase{"vpn_connect", ConnectState::disconnect, true},
                                           TrayPressCase{"vpn_connect", ConnectState::connect, false},
                                           TrayPressCase{"vpn_disconnect", ConnectState::connect, true},
                                           TrayPressCase{"vpn_disconnect", ConnectState::connecting, false},
                                           TrayPressCase{"vpn_cancel", ConnectState::connecting, true},
                                           TrayPressCase{"vpn_cancel", ConnectState::disconnect, false},
                                           TrayPressCase{"choose", ConnectState::disconnect, false}));

// `ring` is the natural size, before the ring fit shrinks anything; the size on screen may be
// smaller.
struct WindowCase {
  const char* name;
  ui::Size window;
  double ring;
};

class HomePageWindowTest : public HomePageViewTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(HomePageWindowTest, TheRingSitsInItsSlotCentredAndWhole) {
  const WindowCase& c = GetParam();
  show(HomePage::create({}), c.window);
  HomePageState& state = onlyPage();
  const ui::Rect slot = tester.getRect(find::byKey(state._keys._ringSlotKey));
  const ui::Rect ring = tester.getRect(find::byType<RotatingImage>());
  // The ring fit may make it smaller than its natural size so it clears the sheet.
  EXPECT_LE(ring.width(), c.ring);
  // A fit that shrinks the ring must do so on both axes, or the turning image would be squeezed.
  EXPECT_DOUBLE_EQ(ring.height(), ring.width());
  EXPECT_NEAR(ring.center().dx, c.window.width / 2, 0.5);
  // At the top of its slot, where the page background's rings spread from.
  EXPECT_DOUBLE_EQ(ring.top, slot.top);
  EXPECT_GE(ring.top, slot.top);
  EXPECT_LE(ring.bottom, slot.bottom);
  // The column is padded 24 at the sides, 64 above and 32 below, under the 56 of the bar;
  // the air above the ring comes first.
  EXPECT_DOUBLE_EQ(slot.left, 24);
  EXPECT_DOUBLE_EQ(slot.right, c.window.width - 24);
  // Repeats the layout's own sum with the trim it settled on: trimming takes air away to make
  // room, but never below the floor. The top of the slot is then 120 plus this air.
  const double air =
      std::max(state._airMin(state.context()) - state._ringFit._ringAirTrim, state._airFloor(state.context()));
  EXPECT_DOUBLE_EQ(slot.top, 56 + 64 + air);
  // The block under the ring stands on the sheet's collapsed edge.
  const ui::Rect below = tester.getRect(find::byKey(state._keys._belowRingKey));
  // Without a measured sheet the next check would compare the block with the window's bottom edge
  // instead.
  ASSERT_GT(state._sheet._sheetClearance, 0);
  // The gap above the sheet is 4 in the compact layout and 8 otherwise. For example, a 720 high
  // window with a clearance of 200 and no compact layout would put the block's bottom at 720 - 200
  // - 8 = 512.
  EXPECT_NEAR(below.bottom, c.window.height - state._sheet._sheetClearance - (state._ringFit._compactLayout ? 4 : 8),
              0.5);
  EXPECT_DOUBLE_EQ(state._ringFit._ringNaturalSize, c.ring);
  // The gear status stands under the bar, 8 from the right edge.
  const ui::Rect gear = tester.getRect(find::byType<VpnGearStatus>());
  EXPECT_DOUBLE_EQ(gear.top, 56);
  EXPECT_DOUBLE_EQ(gear.right, c.window.width - 8);
}

// The natural size is the width less 48 and 64, capped at 260. The default window gives 400 - 48 -
// 64 = 288, so the cap already applies there, and only the small window shows the width deciding.
INSTANTIATE_TEST_SUITE_P(Windows, HomePageWindowTest,
                         ::testing::Values(WindowCase{"default", {400, 720}, 260},
                                           // 320 - 48 - 64 = 208 across.
                                           WindowCase{"small", {320, 480}, 208},
                                           // The 260 cap.
                                           WindowCase{"large", {1280, 900}, 260}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// The page as people see it, signed in with services, in each state of the tunnel and in
// every look.
TEST(HomePageScreens, SignedInWithServicesInEveryTunnelState) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::HomeProcessState process;
  MyAPI::accessToken = testing::accessTokenOf("customer-1");
  VpnStatusDesignFlag::design().setValue(VpnStatusDesign::gearC);
  struct Shot {
    const char* name;
    ConnectState state;
  };
  for (const Shot shot : {Shot{"disconnected", ConnectState::disconnect}, Shot{"connecting", ConnectState::connecting},
                          Shot{"connected", ConnectState::connect}}) {
    for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
      SCOPED_TRACE(std::string(shot.name) + " " + look.name());
      // A fresh screen for each pair of state and look, so no page, image or animation carries
      // over from the shot before.
      screen_testing::AppScreen screen(look);
      MyAPI::reset();
      // Set after the reset, so that the reset cannot take the token away again.
      MyAPI::accessToken = testing::accessTokenOf("customer-1");
      const ActiveServicePtr paris = testing::listedDraxoService("paris", "Paris, FR");
      const ActiveServiceList services = {paris, testing::listedDraxoService("oslo", "Oslo, NO")};
      // Installed before the page is mounted, so that its first load already goes to the fake
      // adapter. Declared after the screen, whose executor and texts it uses, it is also destroyed
      // before it.
      testing::HomeScreenBackend backend(screen, services);
      screen.show(HomePage::create({}));
      screen.tester().pump();
      HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
      // The services are put in place directly, so the shot does not hang on when the list's
      // answer arrives. The backend answers with the same two, so a load that ends later brings in
      // the same services.
      state.update([&] {
        state._servicesList._services = services;
        state._selectedService = paris;
        state._servicesList._servicesLoading = false;
        state.connectState(shot.state);
      });
      // Long enough for the ring to finish its 300 ms change of size before the picture is taken.
      screen.tester().pump(std::chrono::milliseconds(400));
      screen.waitForImages();
      // One more frame, to paint the images that have just arrived.
      screen.tester().pump(std::chrono::milliseconds(16));
      const ui::Rect ring = screen.tester().getRect(find::byType<RotatingImage>());
      // The ring's face is drawn: its centre is not the page's base colour.
      EXPECT_NE(screen.tester().view().pixel(ring.center()), KorvelPalette::base);
      // The list loaded: no error notice over the sheet.
      EXPECT_FALSE(state._homeError);
      screen.screenshot(std::string("home_page_") + shot.name);
      screen.expectCleanAssets();
      // The page goes first, while its client and endpoint are still there; only then are they
      // reset for the next shot.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      MyAPI::reset();
      ApiEndpoint::setContext({});
    }
  }
}

}  // namespace
}  // namespace korvel::app
