// The server settings page against the local HTTPS backend over real TLS: what each kind of
// service gets, the IPv6 line and its reports, the result the page leaves with, the pair
// entry line, and the questions the page was opened for.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/pages/settings/server_settings/tests/tls/server_settings_page_world.h"
#include "app/pages/settings/server_settings/view/server_settings_sections.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace server_settings_page_testing;

class ServerSettingsPageTlsTest : public ServicePagesTlsTest {
 protected:
  void SetUp() override {
    ServicePagesTlsTest::SetUp();
    // When the base fixture is not active, the setup stops before it touches the server.
    if (!active) return;
    giveBackend(*server, {ownService(), sharedSeat(), guestSeat(), guestOfShared(), companyService(), outsideServer(),
                          testDrive()});
  }

  // Every request the backend received, for a failure's message.
  std::string seen() const {
    std::string text;
    for (const auto& r : server->requests()) text += r.method + " " + r.route + "\n";
    return text;
  }
};

// What each kind of service shows and leaves out, once its sections have loaded.
TEST_F(ServerSettingsPageTlsTest, EachKindOfServiceGetsItsSectionsAndOperations) {
  // `shown` lists the widget keys that must appear, `hidden` those that must be absent; the name
  // labels a failure.
  struct Case {
    const char* name;
    json::Json service;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // The table pins where the kinds overlap. A company service also counts as a guest seat, yet it
  // gets the policy notice and not the guest banner. A test drive keeps restart and redeploy,
  // since it is not shared, but loses the change of location and with it the change of IP, because
  // canChangeIp() builds on canChangeLocation().
  const Case cases[] = {
      {"own service",
       ownService(),
       {"server-settings-place", "server-settings-service-id", "change-location-button", "change-ip-button",
        "restart-vpn-button", "quick-redeploy-button", "delete-vpn-button", "open-share-vpn",
        "open-protocol-config-files", "location-split-card", "ip-family-section", "open-protocol-ports",
        "server-settings-entry-city-picker"},
       {"server-settings-guest-banner", "shared-protocol-configs-upgrade", "server-settings-shared-badge",
        "delete-external-server-button", "corporate-policy-notice"}},
      {"own shared seat",
       sharedSeat(),
       {"server-settings-shared-badge", "shared-protocol-configs-upgrade", "delete-vpn-button", "change-location-button",
        "location-split-card"},
       {"change-ip-button", "restart-vpn-button", "quick-redeploy-button", "open-share-vpn",
        "open-protocol-config-files"}},
      {"guest seat of a personal service",
       guestSeat(),
       {"server-settings-guest-banner", "guest-open-sharing", "split-shared-notice", "open-protocol-config-files",
        "delete-vpn-button"},
       {"change-location-button", "change-ip-button", "restart-vpn-button", "location-split-card", "ip-family-section",
        "open-share-vpn", "corporate-policy-notice"}},
      {"guest seat of a shared service",
       guestOfShared(),
       {"server-settings-guest-banner", "delete-vpn-button"},
       {"open-protocol-config-files", "shared-protocol-configs-upgrade", "change-location-button"}},
      {"company service",
       companyService(),
       {"corporate-policy-notice", "delete-vpn-button", "open-protocol-config-files"},
       {"server-settings-guest-banner", "split-shared-notice", "change-location-button", "location-split-card"}},
      {"outside server",
       outsideServer(),
       {"server-settings-external-title", "server-settings-external-badge", "delete-external-server-button"},
       {"server-settings-service-id", "server-settings-place", "delete-vpn-button", "change-location-button",
        "restart-vpn-button", "open-protocol-config-files", "open-share-vpn", "location-split-card"}},
      {"own test drive",
       testDrive(),
       {"restart-vpn-button", "quick-redeploy-button", "delete-vpn-button", "location-split-card", "ip-family-section"},
       {"change-location-button", "change-ip-button", "server-settings-entry-city-picker"}},
  };
  // One world serves all the cases, so each page has to be closed before the next one is opened.
  ServerSettingsPageWorld world;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.open(c.service);
    ASSERT_TRUE(world.isFullPage());
    // Sections load at their own pace, so this waits until all the expected keys are there at the
    // same moment. The hidden keys are checked afterwards; checked earlier, they could be absent
    // merely because their section had not loaded.
    ASSERT_TRUE(world.settle([&] {
      for (const std::string& k : c.shown) {
        if (!world.shows(k)) return false;
      }
      return true;
    })) << [&] {
      // Runs just when the assertion fails, and names the keys still missing along with the
      // requests the backend received.
      std::string missing;
      for (const std::string& k : c.shown) {
        if (!world.shows(k)) missing += k + " ";
      }
      return "missing: " + missing + "\n" + seen();
    }();
    // EXPECT rather than ASSERT, so one run reports all the keys that are wrongly shown and the
    // page still gets closed for the next case.
    for (const std::string& k : c.hidden) EXPECT_FALSE(world.shows(k)) << k;
    ASSERT_TRUE(world.closeTop());
  }
  // The outside server's title is its address; the own service's number is "#" and its id.
  world.open(outsideServer());
  EXPECT_TRUE(find::text("192.0.2.55").exists());
  EXPECT_TRUE(find::text("external_server_billing").exists());
  ASSERT_TRUE(world.closeTop());
  world.open(ownService());
  EXPECT_TRUE(find::text("#501").exists());
}

TEST_F(ServerSettingsPageTlsTest, AFreeServiceGetsTheFreePageInstead) {
  ServerSettingsPageWorld world;
  world.open(freeService());
  ASSERT_TRUE(world.isOpen());
  ASSERT_TRUE(find::byType<FreeVpnPage>().exists());
  EXPECT_EQ(world.tester.widget<FreeVpnPage>(find::byType<FreeVpnPage>()).props.placement, "server_settings");
  // Something opened, as asserted above, but it must not be the full settings page.
  EXPECT_FALSE(world.isFullPage());
}

// The section's first report only records the choice (here: IPv6 off, so the line goes); a
// later different one marks the IP family changed and reads the live address.
TEST_F(ServerSettingsPageTlsTest, TheIpv6LineFollowsTheSectionsReports) {
  ServerSettingsPageWorld world;
  world.open(ownService());
  // ipv6Enabled is still empty here, and an unknown choice keeps the line on show; a reported
  // false is what removes it.
  ASSERT_TRUE(world.shows("server-settings-ipv6")) << "shown before the first report";
  ServerSettingsState& page = world.page();
  ASSERT_TRUE(world.settle([&] { return page.ipv6Enabled.has_value(); })) << seen();
  EXPECT_EQ(page.ipv6Enabled, false) << "the backend's preference";
  EXPECT_FALSE(page.ipFamilyChanged) << "a first report changes nothing";
  EXPECT_FALSE(world.shows("server-settings-ipv6"));

  {
    // The address changes in the backend after the page was opened, so the page can learn
    // 2001:db8::99 only from a new fetch. The block gives the lock back before that fetch is
    // started.
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    for (json::Json& s : state.services(lock)) {
      if (s["id"] == "501") s["ipv6"] = "2001:db8::99";
    }
  }
  // Counted before the report, so that exactly one further read can be put down to it.
  const std::size_t reads = server->requestCount("GET", "/services/active");
  // Called directly in place of the section. The recorded choice is false, so true is a real
  // change: it sets ipFamilyChanged at once and starts the fetch.
  page.onIpv6PreferenceChanged(true);
  EXPECT_TRUE(page.ipFamilyChanged);
  // Waits for both conditions, because liveIpv6 is written while the fetch is still marked as
  // running; refreshingIpv6 is cleared as the coroutine ends.
  ASSERT_TRUE(world.settle([&] { return page.liveIpv6.has_value() && !page.refreshingIpv6; })) << seen();
  EXPECT_EQ(server->requestCount("GET", "/services/active"), reads + 1);
  EXPECT_EQ(page.liveIpv6, "2001:db8::99");
  EXPECT_TRUE(find::text("2001:db8::99").exists());

  // The flag set above has to survive the whole way out: leavingResult() turns it into
  // ipFamilyChanged, the page pops a text, and serviceSettingsResultOf() reads that text back.
  world.tester.tap(find::byKey(key("server-settings-back")));
  ASSERT_TRUE(world.settle([&] { return world.closed.isReady(); }));
  EXPECT_EQ(serviceSettingsResultOf(world.closed.value()), ServiceSettingsChange::ipFamilyChanged);
}

TEST_F(ServerSettingsPageTlsTest, LeavingGivesTheStrongestResult) {
  struct Case {
    const char* name;
    std::any nested;
    bool splitSaved;
    ServiceSettingsResult expected;
  };
  // An empty `nested` means that no nested page reported. In the third case the page's own result
  // is ipFamilyChanged and the nested one is locationChanged; the merge must keep locationChanged.
  // In the last, a popped true stands for rebuild.
  const Case cases[] = {
      {"nothing changed", std::any(), false, std::nullopt},
      {"split saved", std::any(), true, ServiceSettingsChange::ipFamilyChanged},
      {"nested location change and split saved", std::any(std::string("location_changed")), true,
       ServiceSettingsChange::locationChanged},
      {"nested replacement", std::any(true), false, ServiceSettingsChange::rebuild},
  };
  ServerSettingsPageWorld world;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.open(ownService());
    ServerSettingsState& page = world.page();
    // Reported ahead of the split change; the merge itself happens later, when the back arrow asks
    // for leavingResult().
    if (c.nested.has_value()) page.onNestedResult(c.nested);
    if (c.splitSaved) page.onSplitSaved();
    world.settle([] { return true; });
    world.tester.tap(find::byKey(key("server-settings-back")));
    ASSERT_TRUE(world.settle([&] { return world.closed.isReady(); }));
    // Compares the parsed result and not the raw std::any, so popValueOf() and
    // serviceSettingsResultOf() are tested as a pair.
    EXPECT_EQ(serviceSettingsResultOf(world.closed.value()), c.expected);
    // The result can be ready before the page has gone, so the next case waits for that too.
    EXPECT_TRUE(world.settle([&] { return !world.isOpen(); }));
  }
}

// An automatic pair entry shows its entry line from the pair-entry watch; a free entry
// without any known limit reads 10 Mbit/s.
TEST_F(ServerSettingsPageTlsTest, APairEntryShowsItsEntryLine) {
  // Service 601 is the entry and 501 its paired exit. Both fields are needed: entryOptions() gives
  // none when either is missing.
  json::Json entry = with(ownService("601"), {{"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", 501}});
  giveBackend(*server, {entry});
  struct Case {
    const char* name;
    json::Json current;
    json::Json options;
    std::string line;
    bool chooseButton;
  };
  // The free cases fix the order in which the limit is chosen: the entry's own 5 wins over the
  // offer's 25, the offer's 25 is used when the entry has none, and 10 remains when neither is
  // known. The paid line ends in a space because its template closes with {date} and this entry
  // has no date.
  const Case cases[] = {
      {"free without a limit", {{"kind", "free"}, {"state", "active"}}, json::Json::array(), "free 10", true},
      {"free with the offer's limit", {{"kind", "free"}, {"state", "free_entry"}},
       json::Json::array({json::Json{{"kind", "free"}, {"speed_limit_mbps", 25}}}), "free 25", true},
      {"free with its own limit", {{"kind", "free"}, {"state", "active"}, {"speed_limit_mbps", 5}},
       json::Json::array({json::Json{{"kind", "free"}, {"speed_limit_mbps", 25}}}), "free 5", true},
      {"legacy", {{"kind", "legacy_free"}}, json::Json::array(), "legacy", false},
      {"paid personal", {{"kind", "personal"}, {"state", "active"}}, json::Json::array(), "paid personal ", false},
  };
  // Short templates stand in for the translations, so the expected lines can be compared as whole
  // texts.
  ServerSettingsPageWorld world(widget_testing::texts({{"pe_set_free_row", "free {mbps}"},
                                                   {"pe_set_legacy", "legacy"},
                                                   {"pe_set_paid", "paid {kind} {date}"},
                                                   {"pe_kind_personal", "personal"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryOptions options;
    options.exitServiceId = 501;
    options.enabled = true;
    options.currentEntry = CurrentEntry::fromJson(c.current);
    // fromJson() reads a whole options object, so the bare list is wrapped in one and just the
    // parsed list is taken from it.
    options.options = EntryOptions::fromJson(json::Json{{"options", c.options}})->options;
    // Stored under the exit's id, 501, which is what entryOptions() looks up, not under the
    // entry's 601. It is put in before the page opens so that the first build already finds it.
    // The watch is shared by the process, and each case replaces the former options.
    PairEntryWatch::instance().put(501, options);
    world.open(entry);
    ASSERT_TRUE(world.isFullPage());
    EXPECT_TRUE(find::text(c.line).exists()) << c.line;
    // Of these entries, the ones of kind "free" offer the choice of another kind; legacy and paid
    // ones do not.
    EXPECT_EQ(world.shows("pair-entry-choose-kind"), c.chooseButton);
    EXPECT_FALSE(find::text("expire_date", true).exists()) << "the entry line stands in for the paid-until line";
    ASSERT_TRUE(world.closeTop());
  }
}

// A split exit that is down: its panel offers the restart, the change of IP and the change
// of location, and each step starts that operation of the page.
TEST_F(ServerSettingsPageTlsTest, ADownSplitExitOffersItsSteps) {
  // The service is the entry of its own split and leaves through 502, which is the side reported
  // as down.
  const json::Json down = with(ownService(), {{"split_exit", {{"state", "down"}, {"entry", "501"}, {"via", "502"}}}});
  ServerSettingsPageWorld world;
  world.open(down);
  ASSERT_TRUE(world.shows("split-exit-panel"));
  for (const char* step : {"split-exit-restart", "split-exit-change-ip", "split-exit-change-location"}) {
    EXPECT_TRUE(world.shows(step)) << step;
  }
  world.settle([] { return true; });
  // Tapping the step must lead to the same question as the page's own change-IP button. Popping it
  // below leaves it unconfirmed, so no change of IP is started and the page can be used further.
  world.tester.tap(find::byKey(key("split-exit-change-ip")));
  ASSERT_TRUE(world.settle([&] { return world.shows("change-ip-confirm"); }));
  EXPECT_TRUE(find::text("change_ip_confirm_title").exists()) << "the ordinary wording";
  world.navigator().pop();
  ASSERT_TRUE(world.settle([&] { return !world.shows("change-ip-confirm"); })) << "the question closes";

  // A shared seat offers only the change of location; the own service's panel goes with a
  // running operation.
  ASSERT_TRUE(world.closeTop());
  // Follows the page's general rules: canChangeIp() and the restart controls exclude shared
  // services, while canChangeLocation() admits them.
  world.open(with(sharedSeat(), {{"split_exit", {{"state", "down"}, {"entry", "502"}, {"via", "501"}}}}));
  ASSERT_TRUE(world.shows("split-exit-panel"));
  EXPECT_FALSE(world.shows("split-exit-restart"));
  EXPECT_FALSE(world.shows("split-exit-change-ip"));
  EXPECT_TRUE(world.shows("split-exit-change-location"));
  ASSERT_TRUE(world.closeTop());
  // The split exit is still down here; the running reinstall alone is what removes the panel.
  world.open(with(down, {{"operation", {{"kind", "reinstall"}}}}));
  EXPECT_FALSE(world.shows("split-exit-panel"));
}

TEST_F(ServerSettingsPageTlsTest, ABlockedAddressAsksOnlyForTheChangeOfIp) {
  ServerSettingsPageWorld world;
  ServerSettingsPageProps props = ServerSettingsPage::propsFor(serviceOf(ownService()));
  // Both reasons to ask are set at once. The blocked address must win, so one question appears and
  // the redeploy is not asked for on top of it.
  props.changeIpBlocked = true;
  props.startWithRedeploy = true;
  world.open(std::move(props));
  ASSERT_TRUE(world.settle([&] { return world.shows("change-ip-confirm"); }));
  // Checked after the change-IP question is up, when the page has already made its choice.
  EXPECT_FALSE(world.shows("quick-redeploy-confirm"));
  EXPECT_TRUE(find::text("change_ip_blocked_title").exists()) << "the blocked wording";
}

TEST_F(ServerSettingsPageTlsTest, StartWithRedeployAsksForTheRedeploy) {
  // Declared before the world, so it is destroyed after it and outlives the page that is open in
  // it.
  app::testing::ScopedConnectionState controller;
  ServerSettingsPageWorld world;
  ServerSettingsPageProps props = ServerSettingsPage::propsFor(serviceOf(ownService()));
  // The same request as in the test above but without changeIpBlocked, so this time the redeploy
  // question comes up and the change-IP one stays away.
  props.startWithRedeploy = true;
  world.open(std::move(props));
  ASSERT_TRUE(world.settle([&] { return world.shows("quick-redeploy-confirm"); }));
  EXPECT_FALSE(world.shows("change-ip-confirm"));
}

}  // namespace
}  // namespace korvel::app
