// The home page in each of the thirteen status designs, connected and disconnected, as
// people see it (PNG through the program's theme, fonts and translations), and the views
// of each design's status look.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/connect_label/connect_label_flag.h"
#include "app/services/business/business_state.h"
#include "app/pages/home/home_page.h"
#include "app/services/account/business_invitation_strip.h"
#include "app/services/preferences/preferences.h"
#include "app/services/update/update_available_banner.h"
#include "app/services/update/update_state.h"
#include "app/widgets/business/business_invitation_strip_view.h"
#include "app/widgets/home/banners/home_notices.h"
#include "app/widgets/home/banners/update_banner.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/status/connect_status_label.h"
#include "app/widgets/home/status/vpn_arc_status.h"
#include "app/widgets/home/status/vpn_status_views.h"
#include "app/widgets/home/rotating_image.h"
#include "app/widgets/home/vpn_gear_status.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Draws the home page and its status widgets on a test screen and saves shots of them, checking
// positions and texts along the way. The first test walks the design table, mounts the page over a
// faked backend for each entry, writes the wanted state straight into the page's state object, and
// measures the result before shooting it. It then has the still mounted page build its status
// views and shoots those alone. The other two tests mount widgets directly, without the page. The
// design flag, session, tunnel state and banner states are process-wide, so each is set before the
// screen is filled.
struct DesignShot {
  const char* name;
  VpnStatusDesign design;
};

const std::vector<DesignShot>& designShots() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid while a test loops over it. A new design gets its shots and checks by gaining a row
  // here; its name becomes part of the screenshot names.
  static const std::vector<DesignShot> shots = {
      {"current", VpnStatusDesign::current}, {"ring", VpnStatusDesign::ring},   {"capsule", VpnStatusDesign::capsule},
      {"accent", VpnStatusDesign::accent},   {"halo", VpnStatusDesign::halo},   {"arc", VpnStatusDesign::arc},
      {"header", VpnStatusDesign::header},   {"gearA", VpnStatusDesign::gearA}, {"gearB", VpnStatusDesign::gearB},
      {"gearC", VpnStatusDesign::gearC},     {"jelly", VpnStatusDesign::jelly}, {"liquid", VpnStatusDesign::liquid},
      {"globe", VpnStatusDesign::globe}};
  return shots;
}

ActiveServicePtr listedService(const std::string& id, const std::string& country, const std::string& city,
                               const std::string& address) {
  // The location text is joined from the parts: Germany and Berlin give "Berlin, Germany". The
  // name lists carry an English entry and no other, so a page shown in Arabic still has just
  // "Germany" to display, and the text checks further down can look for the same words in both
  // looks.
  return testing::listedDraxoService(id, city + ", " + country,
                                     {{"ipv4", address},
                                      {"country_names", json::Json::array({{{"lang", "en"}, {"name", country}}})},
                                      {"city_names", json::Json::array({{{"lang", "en"}, {"name", city}}})}});
}

// The page's own status views of the design in force, built by its members while it is
// mounted, on the page background: what the layout places in the air above the ring, the
// ring's box, the label slots and the status layer.
ui::WidgetPtr statusPreview(HomePageState& state) {
  // The members need the context of a mounted page, so this has to run before the page is taken
  // off the screen. The widgets it returns are then shown on their own.
  ui::BuildContext& context = state.context();
  ui::WidgetList column;
  column.push_back(ui::SizedBox::create({.height = 64}));
  // The loop variable is a copy, since the elements of a braced list are const and cannot be moved
  // from; the copy is what gets moved into the column. Asking for all three label variants keeps
  // this independent of the variant in force.
  for (ui::WidgetPtr part : {state._statusCapsule(context), state._connectLabel(context, ConnectLabelVariant::a),
                             state._arcStatus(context, 260), state._statusBlock(context),
                             state._connectLabel(context, ConnectLabelVariant::b),
                             state._connectLabel(context, ConnectLabelVariant::c)}) {
    // A member returns null when the design in force has no such view. Skipping it here also skips
    // its spacer, so absent views leave no gaps in the column.
    if (!part) continue;
    // With a height factor of 1 the centered box is as tall as its child, so the views stack
    // closely instead of one of them taking the remaining height.
    column.push_back(ui::Center::create({.heightFactor = 1, .child = std::move(part)}));
    column.push_back(ui::SizedBox::create({.height = 16}));
  }
  ui::WidgetList layers;
  layers.push_back(ui::Column::create({.children = std::move(column)}));
  // Added after the column because a stack paints its children in order: the layer lies over the
  // other views. Designs without a layer give null, and the stack then holds the column alone.
  if (ui::WidgetPtr layer = state._buildStatusLayer(context)) layers.push_back(std::move(layer));
  return PrimaryBackground::create(
      {.type = BgType::circle, .child = ui::Stack::create({.fit = ui::StackFit::expand, .children = std::move(layers)})});
}

// Thirteen designs in two phases and two looks make 52 rounds, each with its own screen and
// backend. The trace names design, phase and look, which is the only way to tell from a failure
// which round it came from.
TEST(HomeStatusDesignScreens, ThePageInEveryDesignConnectedAndDisconnected) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::HomeProcessState process;
  struct Phase {
    const char* name;
    ConnectState state;
  };
  // Arabic is laid out from right to left, so the second look runs every position check below
  // against a mirrored page as well.
  const std::vector<screen_testing::ScreenLook> looks = {{"en", 1}, {"ar", 1}};
  for (const DesignShot& design : designShots()) {
    for (const Phase phase : {Phase{"disconnected", ConnectState::disconnect}, Phase{"connected", ConnectState::connect}}) {
      for (const screen_testing::ScreenLook& look : looks) {
        SCOPED_TRACE(std::string(design.name) + " " + phase.name + " " + look.name());
        // Set before the page is mounted, so its very first build already uses this design and no
        // change from the previous round's design takes place on screen.
        VpnStatusDesignFlag::design().setValue(design.design);
        screen_testing::AppScreen screen(look);
        MyAPI::reset();
        MyAPI::accessToken = testing::accessTokenOf("customer-1");
        const ActiveServicePtr berlin = listedService("berlin", "Germany", "Berlin", "203.0.113.7");
        const ActiveServiceList services = {berlin, listedService("oslo", "Norway", "Oslo", "198.51.100.4")};
        // The backend has to be in place before the page is shown, since mounting the page starts
        // its own loads.
        testing::HomeScreenBackend backend(screen, services);
        screen.show(HomePage::create({}));
        screen.tester().pump();
        HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
        // The page takes the connected place from this id, not from its own connect state, so both
        // must agree. It is set before the update so that the rebuild sees them together:
        // connected means "berlin" here and the connect state below, disconnected means no id.
        MyVPN::state().activeServiceId =
            phase.state == ConnectState::connect ? std::optional<std::string>("berlin") : std::nullopt;
        // Writes what finished loads would have left. Doing it inside one update gives one
        // consistent rebuild; with the loading flag still up the page would not be in its settled
        // state.
        state.update([&] {
          state._servicesList._services = services;
          state._selectedService = berlin;
          state._servicesList._servicesLoading = false;
          state.connectState(phase.state);
        });
        // First time for the change of state to play out, then the wait for images that decode
        // outside the test's clock, then one more short frame so that the decoded images are
        // painted into the shot.
        screen.tester().pump(std::chrono::milliseconds(400));
        screen.waitForImages();
        screen.tester().pump(std::chrono::milliseconds(16));
        const std::string suffix = std::string(design.name) + "_" + phase.name;
        // A home error would put a notice on the page, and the shot would no longer show the plain
        // design.
        EXPECT_FALSE(state._homeError);
        screen.screenshot("home_design_" + suffix);
        const ui::Rect window{0, 0, 400, 720};
        // The power ring stands whole in the window and above the collapsed sheet.
        const ui::Rect ring = screen.tester().getRect(find::byType<RotatingImage>());
        // The box of the whole sheet, not of the part in view. It is dereferenced at once, so the
        // sheet must be mounted and laid out by now.
        const ui::Rect sheet = *state._sheet._vpnSheetKey->currentGlobalRect();
        // The size read next has meaning only while the controller is attached to a sheet. A
        // failure here ends the whole test, not just this round.
        ASSERT_TRUE(state._sheet._vpnSheetController->isAttached());
        // The controller's size is a fraction of the sheet's height, measured up from the bottom.
        // With a bottom of 720, a height of 720 and a size of 0.25, the visible top would be 720 -
        // 180 = 540.
        const double sheetTop = sheet.bottom - state._sheet._vpnSheetController->size() * sheet.height();
        // The half pixel of slack here and below absorbs rounding in the layout, so edges that
        // just touch still pass.
        EXPECT_GE(ring.top, window.top - 0.5);
        EXPECT_LE(ring.bottom, sheetTop + 0.5) << "the ring runs under the sheet";
        // A gear design's status stands at the window's right edge, under the top bar and
        // above the ring.
        EXPECT_EQ(screen.tester().elements(find::byType<VpnGearStatus>()).size(), isGearDesign(design.design) ? 1u : 0u);
        if (isGearDesign(design.design)) {
          const ui::Rect gear = screen.tester().getRect(find::byType<VpnGearStatus>());
          EXPECT_GE(gear.top, 56 - 0.5);
          EXPECT_LE(gear.bottom, ring.top + 0.5) << "the status covers the ring";
          // In the 400 wide window this expects the right edge at 392. The same number holds in
          // the Arabic look, so the gear keeps to the physical right side and is not mirrored.
          EXPECT_NEAR(gear.right, window.right - 8, 0.5);
          EXPECT_GE(gear.left, window.left - 0.5);
        }
        // The capsule names the service's country and address while connected.
        if (design.design == VpnStatusDesign::capsule && phase.state == ConnectState::connect) {
          EXPECT_TRUE(find::text("Germany", true).exists());
          EXPECT_TRUE(find::text("203.0.113.7", true).exists());
        }
        // The design's own status views, built by the page's members, side by side: this shot
        // is for comparing the designs by eye; what each must show is checked on the page above
        // and in the views' own tests.
        ui::WidgetPtr preview = statusPreview(state);
        // The page is taken down before the preview goes up. From here on the page's state must no
        // longer be used; the preview was built above, while its context was still mounted.
        screen.tester().pumpWidget(ui::SizedBox::create({}));
        screen.show(std::move(preview));
        screen.tester().pump(std::chrono::milliseconds(400));
        screen.screenshot("home_status_" + suffix);
        // The screen is emptied before the shared state is cleared, so no mounted view is left to
        // react to the change, and the next round starts from a clean tunnel, session and endpoint
        // context.
        screen.tester().pumpWidget(ui::SizedBox::create({}));
        MyVPN::state().activeServiceId = std::nullopt;
        MyAPI::reset();
        ApiEndpoint::setContext({});
      }
    }
  }
}

// The connect label's three variants in each phase, and the arc status while busy.
TEST(HomeStatusDesignScreens, TheConnectLabelVariantsAndTheBusyArc) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ConnectLabelPhase phase : {ConnectLabelPhase::off, ConnectLabelPhase::connecting, ConnectLabelPhase::on}) {
    screen_testing::AppScreen screen({"en", 1});
    // Cuts the 18 character prefix, so "ConnectLabelPhase.off" names its shot
    // "home_connect_labels_off". A name shorter than the prefix would make substr throw.
    const std::string name(connectLabelPhaseName(phase).substr(std::string_view("ConnectLabelPhase.").size()));
    screen.show(PrimaryBackground::create(
        {.type = BgType::circle,
         .child = ui::Padding::create(
             {.padding = ui::EdgeInsets::fromLTRB(16, 24, 16, 0),
              .child = ui::Column::create(
                  {.children = {ConnectStatusLabel::create({.variant = ConnectLabelVariant::a, .phase = phase, .city = "Berlin"}),
                                ui::SizedBox::create({.height = 20}),
                                ConnectStatusLabel::create(
                                    {.variant = ConnectLabelVariant::b, .phase = phase, .onPressed = [] {}}),
                                ui::SizedBox::create({.height = 20}),
                                ConnectStatusLabel::create(
                                    {.variant = ConnectLabelVariant::c, .phase = phase, .city = "Berlin", .onPressed = [] {}}),
                                ui::SizedBox::create({.height = 8}),
                                VpnArcStatus::create({.phase = phase, .size = 260, .country = "Germany"})}})})}));
    // The background's artwork decodes on worker threads: a busy machine would shoot before it came.
    screen.waitForImages();
    // Pumped after the wait for images, so the frame that is shot contains both the decoded
    // background and the labels some way into their animation.
    screen.tester().pump(std::chrono::milliseconds(700));
    screen.screenshot("home_connect_labels_" + name);
    // Each variant says the phase in its own words, variant a and c with the city when on.
    const auto& texts = *screen.texts();
    const ConnectLabelTexts keys = connectLabelTextKeys(phase, true);
    // The city is passed only for the connected phase, where the line has a place for it. The
    // expected texts come from the same keys and translations as the widgets, so rewording a
    // translation does not break the test.
    const std::string lineA = phase == ConnectLabelPhase::on ? texts.tr(keys.lineA, {{"city", "Berlin"}}) : texts.tr(keys.lineA);
    EXPECT_TRUE(find::text(lineA, true).exists()) << lineA;
    EXPECT_TRUE(find::text(texts.tr(keys.statusB), true).exists()) << texts.tr(keys.statusB);
    EXPECT_TRUE(find::text(texts.tr(keys.titleC), true).exists()) << texts.tr(keys.titleC);
    if (phase == ConnectLabelPhase::on) {
      EXPECT_TRUE(find::text("Berlin", true).exists());
    }
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

// The home screen's banners as people see them: the update banner with an offer, the company
// invitation strip and the home error notice with the permission actions.
TEST(HomeBannerScreens, UpdateBannerInvitationStripAndErrorNotice) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Both are singletons that outlive a test, so an offer or invitation left by an earlier one
  // would show up here. They are reset again at the end for the tests that follow.
  AppUpdateFlow::instance().reset();
  BusinessState::instance().reset();
  // Both views stand behind a server switch, so it is turned on before either is built.
  UpdateAvailableBanner::serverEnabled().setValue(true);
  BusinessInvitationStrip::serverEnabled().setValue(true);
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look);
    Preferences::setStorage(nullptr);
    // The state is filled before the widgets are shown, so their first build already has an offer
    // and an invitation to display.
    AppUpdateFlow::instance().state().setValue(UpdateState{
        .phase = UpdatePhase::available, .offer = UpdateOffer{.version = "2.4.0", .link = "https://www.korvelvpn.test/download"}});
    BusinessState::instance().setPendingInvitations({json::Json{{"data", {{"company_name", "Acme Logistics"}}}}});
    screen.show(PrimaryBackground::create(
        {.type = BgType::circle,
         .child = ui::Stack::create(
             {.fit = ui::StackFit::expand,
              .children = {ui::Padding::create(
                               {.padding = ui::EdgeInsets::fromLTRB(24, 72, 24, 0),
                                .child = ui::Column::create(
                                    {.children = {BusinessInvitationStripView::create({}), ui::SizedBox::create({.height = 32}),
                                                  HomeErrorNotice::create({.text = "The VPN could not start: the system refused "
                                                                                   "the VPN permission.",
                                                                           .onDismiss = [] {},
                                                                           .permissionDenied = true,
                                                                           .onRetry = [] {}})}})}),
                           HomeUpdateBanner::create({.reservedSheetHeight = 120})}})}));
    screen.tester().pump(std::chrono::milliseconds(300));
    screen.waitForImages();
    // Version and company name are data, not translated text, so the same two checks serve both
    // looks.
    EXPECT_FALSE(screen.tester().elements(find::text("2.4.0", true)).empty());
    EXPECT_FALSE(screen.tester().elements(find::text("Acme Logistics", true)).empty());
    screen.screenshot("home_banners");
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
  AppUpdateFlow::instance().reset();
  BusinessState::instance().reset();
  Preferences::setStorage(nullptr);
}

}  // namespace
}  // namespace korvel::app
