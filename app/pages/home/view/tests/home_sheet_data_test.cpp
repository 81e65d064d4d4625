// What the page hands its services sheet: the sheet data's fields and actions, and the
// conditions of the selected service's controls, the list footer and the row footers.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/widgets/home/sheet/vpn_source_filter.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/share/load/share_load_strip.h"
#include "app/widgets/sharing/shared_vpn_speed_limit_line.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

// Each test mounts a real HomePage on a fake backend, writes services and a selection straight
// into its state, and asks the page to build its sheet record, which is then checked field by
// field. The record is a snapshot: after a state change the tests build a new one. Its callbacks,
// though, act on the live page, so calling one and reading the state back tests the wiring.
// Services are made from a small JSON object, and the extra fields given by a test decide which
// controls and footers appear.
ActiveServicePtr svc(const std::string& id, json::Json extra = json::Json::object()) {
  json::Json j = {{"id", id}, {"configuration_summary", true}, {"protocol_id", "korvel-draxo"}, {"location", "berlin"}};
  // Written after the defaults, so an extra field with the same key replaces the default and a new
  // key is added.
  for (const auto& [k, v] : extra.items()) j[k] = v;
  return ActiveService::fromJson(j);
}

// Gives null for a null widget as well as for one of another type. The pointer is borrowed: the
// record holding the widget has to outlive it.
template <class W>
const W* as(const ui::WidgetPtr& widget) {
  return dynamic_cast<const W*>(widget.get());
}

// Compares the keys by value through the dereferenced pointers, since the key built here is a new
// object and its address would never match. A null widget or one without a key gives false.
bool keyed(const ui::WidgetPtr& widget, const std::string& key) {
  return widget && widget->key() && *widget->key() == *ui::ValueKey<std::string>::make(key);
}

class HomeSheetDataTest : public ::testing::Test {
 protected:
  // The stores, the endpoint context and the token are process-wide, so they are set before the
  // page is mounted and the page starts out signed in. The local stores get the tester's clock,
  // which ties their time to the test's.
  HomeSheetDataTest() {
    Preferences::setStorage(nullptr);
    LocalStoreContext::set({.clock = &tester.clock()});
    VpnConnectionHistory::instance().reset();
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(tester.executor(), backend));
    MyAPI::accessToken = testing::accessTokenOf("owner-1");
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"shared_vpn_refresh_list", "Refresh shared"}}),
         .child = HomePage::create({})}));
  }
  // The page is unmounted by pumping an empty box while the backend context still stands, and only
  // then are the globals put back. In the other order the page would be torn down with its context
  // already gone.
  ~HomeSheetDataTest() override {
    HomeTrayActions::clearHandler();
    tester.pumpWidget(ui::SizedBox::create({}));
    VpnConnectionHistory::instance().reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
    // The context holds a pointer to the tester's clock, so it is reset here, before the tester
    // member is destroyed.
    LocalStoreContext::reset();
  }

  // Looked up anew on each call, so it also finds the right state after a test has mounted a
  // second page.
  HomePageState& page() { return tester.state<HomePageState>(ui::find::byType<HomePage>()); }
  // Sets the fields without asking for a rebuild; data() reads them directly, so no frame is
  // needed in between. The selection is not checked against the list.
  void showServices(ActiveServiceList services, ActiveServicePtr selected) {
    page()._servicesList._services = std::move(services);
    page()._selectedService = std::move(selected);
  }
  VpnSheetData data() { return page()._vpnSheetData(page().context(), 12); }

  testing::ScopedConnectionState controller;
  // Declared before the scope and the backend because both are built from its executor; members
  // are initialized in this order and destroyed in reverse.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> backend = toolkit::http::FakeHttpAdapter::create(tester.executor());
};

TEST_F(HomeSheetDataTest, TheRecordCarriesTheServicesSelectionStateAndInset) {
  const ActiveServicePtr a = svc("a");
  const ActiveServicePtr b = svc("b", {{"access", "guest"}, {"shared_by", "zoe"}});
  showServices({a, b}, b);
  page().connectState(ConnectState::connecting);
  VpnSheetData d = data();
  EXPECT_EQ(d.services.size(), 2u);
  EXPECT_EQ(d.selectedId, "b");
  EXPECT_FALSE(d.connected);
  EXPECT_TRUE(d.connecting);
  EXPECT_EQ(d.bottomViewInset, 12);
  EXPECT_EQ(d.listServices.size(), 2u);
  EXPECT_TRUE(d.onSelect && d.onSettings && d.onAdd && d.rowNotice && d.rowFooter);
  ASSERT_EQ(d.listHeader.size(), 1u);
  EXPECT_NE(as<VpnSourceFilter>(d.listHeader[0]), nullptr);

  // Choosing a source narrows the listed services.
  as<VpnSourceFilter>(d.listHeader[0])->props.onChanged("friends");
  EXPECT_EQ(page()._servicesList._sourceFilter, "friends");
  // The earlier record was built under the old filter, so a new one is needed. Of the two services
  // only "b" has guest access, and it is the one left.
  d = data();
  ASSERT_EQ(d.listServices.size(), 1u);
  EXPECT_EQ(d.listServices[0]->id(), "b");
  ASSERT_TRUE(d.selectedRoute().has_value());
  EXPECT_EQ(d.listRoutes().size(), 1u);

  // The header's compact filter shows the same choice, and a pick there narrows the list too.
  const VpnSourceFilter* header = as<VpnSourceFilter>(d.headerFilter);
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->props.compact);
  EXPECT_FALSE(as<VpnSourceFilter>(d.listHeader[0])->props.compact);
  EXPECT_EQ(header->props.selected, "friends");
  header->props.onChanged("all");
  // The header pointer points into d, so d is left alone here and the next line reads the widened
  // list from a fresh record.
  EXPECT_EQ(page()._servicesList._sourceFilter, "all");
  EXPECT_EQ(data().listServices.size(), 2u);
}

TEST_F(HomeSheetDataTest, WithoutASelectedServiceThereAreNoControls) {
  // A selected service of this tier would have the location chip, so the empty controls below come
  // from the missing selection alone.
  showServices({svc("a", {{"vpn_tier", "shared"}})}, nullptr);
  EXPECT_TRUE(data().activeControls.empty());
  EXPECT_FALSE(data().selectedRoute().has_value());
}

struct ChipCase {
  const char* name;
  json::Json extra;
  bool chip;
};

class ChangeLocationChipTest : public HomeSheetDataTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(ChangeLocationChipTest, OnlyForAManageableSharedServiceNotBeingSetUp) {
  const ActiveServicePtr s = svc("s", GetParam().extra);
  showServices({s}, s);
  const VpnSheetData d = data();
  // The chip counts only as the first control. The empty check comes first because a service
  // without controls has no element 0.
  const bool chip = !d.activeControls.empty() && keyed(d.activeControls[0], "home-shared-change-location-chip");
  EXPECT_EQ(chip, GetParam().chip);
}

// The provisioning, guest and external cases keep the shared tier and add one thing each, so that
// addition is what removes the chip; the personal case has no tier at all. The case name becomes
// part of the test name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeLocationChipTest,
    ::testing::Values(ChipCase{"shared", {{"vpn_tier", "shared"}}, true},
                      ChipCase{"personal", json::Json::object(), false},
                      ChipCase{"provisioning",
                               {{"vpn_tier", "shared"},
                                {"provisioning", {{"state", "configuring"}, {"received_at", "2026-01-01T00:00:00Z"}}}},
                               false},
                      ChipCase{"guest", {{"vpn_tier", "shared"}, {"access", "guest"}}, false},
                      ChipCase{"external", {{"vpn_tier", "shared"}, {"access", "external"}}, false}),
    [](const ::testing::TestParamInfo<ChipCase>& info) { return std::string(info.param.name); });

TEST_F(HomeSheetDataTest, TheIpv6LineLeavesTheAddressOutWhileServicesAreReset) {
  const ActiveServicePtr s = svc("s", {{"ipv6_enabled", true}, {"ipv6", "2001:db8::1"}});
  showServices({s}, s);
  VpnSheetData d = data();
  ASSERT_EQ(d.activeControls.size(), 1u);
  ASSERT_NE(as<ServiceIpv6Text>(d.activeControls[0]), nullptr);
  EXPECT_EQ(as<ServiceIpv6Text>(d.activeControls[0])->shownText(), "IPv6 2001:db8::1");
  // The service keeps its address; only the page's flag changes, so the shorter text comes from
  // the flag.
  page()._servicesList._resettingServices = true;
  d = data();
  ASSERT_EQ(d.activeControls.size(), 1u);
  EXPECT_EQ(as<ServiceIpv6Text>(d.activeControls[0])->shownText(), "IPv6");
}

TEST_F(HomeSheetDataTest, TheShareLoadStripIsForServicesThatAreNotGuests) {
  const ActiveServicePtr own = svc("o", {{"share_load", {{"used", 2}}}});
  showServices({own}, own);
  ASSERT_EQ(data().activeControls.size(), 1u);
  EXPECT_NE(as<ShareLoadStrip>(data().activeControls[0]), nullptr);
  // The same load as the service before, with guest access added, so the access alone removes the
  // strip.
  const ActiveServicePtr guest = svc("g", {{"share_load", {{"used", 2}}}, {"access", "guest"}});
  showServices({guest}, guest);
  EXPECT_TRUE(data().activeControls.empty());
}

TEST_F(HomeSheetDataTest, TheReloadButtonOnlyWhileSignedInWithTheSharedLabel) {
  const ActiveServicePtr s = svc("s", {{"vpn_tier", "shared"}});
  showServices({s}, s);
  // The button is looked for as the child of a Padding at the end of the footer. An empty footer,
  // another last widget or another child all give null.
  const auto reloadOf = [](const VpnSheetData& d) -> const ServerListReloadButton* {
    if (d.listFooter.empty()) return nullptr;
    const auto* padding = as<ui::Padding>(d.listFooter.back());
    return padding ? as<ServerListReloadButton>(padding->props.child) : nullptr;
  };
  // Kept in a variable because the button pointer points into it; a temporary record would be gone
  // by the next line.
  const VpnSheetData sharedData = data();
  const ServerListReloadButton* reload = reloadOf(sharedData);
  ASSERT_NE(reload, nullptr);
  // The text comes from the localizations given in the fixture's constructor. The personal service
  // further down gets no label at all.
  EXPECT_EQ(reload->props.label, "Refresh shared");
  EXPECT_EQ(reload->props.height, 55);
  const ActiveServicePtr p = svc("p");
  showServices({p}, p);
  const VpnSheetData personalData = data();
  ASSERT_NE(reloadOf(personalData), nullptr);
  EXPECT_EQ(reloadOf(personalData)->props.label, std::nullopt);
  // The service stays selected, so the missing token is the only reason the button goes.
  MyAPI::accessToken.reset();
  EXPECT_EQ(reloadOf(data()), nullptr);
}

TEST_F(HomeSheetDataTest, AGuestRowHasTheSpeedLimitFooterOnlyWithAShareId) {
  // The row builders take the service as an argument, so the page needs no services of its own
  // here.
  showServices({}, nullptr);
  const VpnSheetData d = data();
  // Both conditions are tried apart: guest access with share id 0, which counts as none, then
  // share id 7 without guest access. Only the two together give a line.
  EXPECT_EQ(d.rowFooter(svc("g0", {{"access", "guest"}, {"share_id", 0}})), nullptr);
  EXPECT_EQ(d.rowFooter(svc("own", {{"share_id", 7}})), nullptr);
  const ui::WidgetPtr line = d.rowFooter(svc("g7", {{"access", "guest"}, {"share_id", 7}}));
  ASSERT_NE(as<SharedVpnSpeedLimitLine>(line), nullptr);
  EXPECT_EQ(as<SharedVpnSpeedLimitLine>(line)->props.shareId, 7);
  // The builders give empty lists, not lists holding nothing.
  EXPECT_TRUE(d.footersFor({.service = svc("g0", {{"access", "guest"}})}).empty());
  EXPECT_TRUE(d.noticesFor({.service = svc("plain")}).empty());
}

// The chip opens the location picker; the page reloads its services only when the picker
// says it changed something.
TEST_F(HomeSheetDataTest, TheChangeLocationChipOpensThePickerAndReloadsOnlyAfterAChange) {
  // Replaces the fixture's page with one under a Navigator, which the picker needs to be pushed
  // onto and popped from.
  tester.pumpWidget(ui::Localizations::create(
      {.localizations = widget_testing::texts({}),
       .child = ui::Navigator::create({.routes = {{"/", [](ui::BuildContext&) { return HomePage::create({}); }}}})}));
  tester.pump();
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    const ActiveServicePtr s = svc("s", {{"vpn_tier", "shared"}});
    showServices({s}, s);
    // Cleared in each pass, because this flag is how the test sees the reload: it must still be
    // false after an unchanged pick and true after a change.
    page()._selection._customerChoseService = false;
    const VpnSheetData d = data();
    ASSERT_FALSE(d.activeControls.empty());
    const auto* chip = as<ui::Center>(d.activeControls[0]);
    ASSERT_NE(chip, nullptr);
    as<ui::GestureDetector>(chip->props.child)->props.onTap();
    // Time for the route's transition to run, so that the picker is there before it is popped; the
    // pump after the pop does the same for its removal.
    tester.pump(std::chrono::seconds(1));
    ASSERT_TRUE(ui::find::byType<ChangeLocationPage>().exists());
    // The result travels as a std::any holding a bool, and a std::any can only be read back as the
    // exact type put in.
    MyNavigator::pop(tester.element(ui::find::byType<ChangeLocationPage>()), std::any(changed));
    tester.pump(std::chrono::seconds(1));
    EXPECT_FALSE(ui::find::byType<ChangeLocationPage>().exists());
    EXPECT_EQ(page()._selection._customerChoseService, changed);
  }
}

}  // namespace
}  // namespace korvel::app
