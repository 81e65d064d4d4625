// The outside-client link page over real TLS against the local backend: which service it
// shows and what it shows for it (link, paywall, error card), the unlink and rotation kept
// by the backend, copy and import, the upgrade checkout's address, the layouts by width,
// policy and account changes while open, and the page in English and Arabic.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pages/rire_connect/tests/tls/rire_connect_page_world.h"
#include "app/services/api/my_api.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "testing/backend/route_fault.h"

namespace korvel::app::rire_testing {
namespace {

using korvel::testing::backend::RouteFault;
using namespace std::chrono_literals;

class RireConnectPageTest : public RireConnectPageTlsTest {
 protected:
  // An empty clipboard reads as an empty string, so tests can compare it directly.
  std::string clipboard() { return ui::clipboardOf(world().tester().binding()).text().value_or(""); }
  // The text inside the control `k` (a pill, a badge).
  std::string textIn(const std::string& k) {
    // Takes the last text inside the control, so a control with several texts yields its final
    // one. The control must contain at least one, or the index would be -1.
    const ui::Finder texts = find::descendant(find::byKey(key(k)), find::byType<ui::Text>());
    return world().tester().widget<ui::Text>(texts.at(static_cast<int>(texts.count()) - 1)).props.data;
  }
  std::string rireUrl() { return world().page()._link ? world().page()._link->rireUrl : std::string(); }
  // The query fields of the last address the browser was given.
  std::vector<std::pair<std::string, std::string>> lastOpenedQuery() {
    // Nothing opened, an address that does not parse and one without a query all give an empty
    // list. The fields stay a list of pairs, so a comparison also covers their order.
    if (browser.opened.empty()) return {};
    const std::optional<text::Url> url = text::Url::parse(browser.opened.back());
    return url && url->query() ? text::queryFields(*url->query()) : std::vector<std::pair<std::string, std::string>>{};
  }
};

TEST_F(RireConnectPageTest, TheRequestedServicesLinkIsShownWithItsDevicesAndOffers) {
  // Device 11 has every descriptive field and device 12 has them blank, so one page shows both the
  // full row and its fallbacks.
  addDevice(11, {{"device_model", "Pixel 8"}, {"device_os", "Android"}, {"os_version", "14"}});
  addDevice(12, {{"device_model", ""}, {"device_os", ""}, {"os_version", ""}, {"last_seen_at", nullptr}});
  openLoaded({.serviceId = "1002"});
  ASSERT_TRUE(world().shows("rire-hero-card"));
  EXPECT_EQ(world().page()._selectedServiceId, std::optional<std::string>("1002"));
  EXPECT_TRUE(world().shows("rire-service-selector")) << "the account has several services";
  EXPECT_TRUE(world().shows("rire-service-pill-1004"));
  EXPECT_TRUE(world().shows("rire-badge-1x-active"));
  EXPECT_TRUE(world().shows("rire-single-location-card"));
  EXPECT_FALSE(world().shows("rire-routes-matrix-card"));
  EXPECT_TRUE(world().shows("rire-upgrade-x2-card")) << "a 1x link with the x2 offer on";
  // The used count comes from the two devices added above; the limit is taken from the backend's
  // constant, so the expectation follows it.
  EXPECT_EQ(textIn("rire-devices-hwid-counter"),
            world().tr("rire_devices_hwid_badge", {{"used", "2"}, {"limit", std::to_string(korvel::testing::backend::ClientLinkRoutes::kDeviceLimit)}}));
  EXPECT_EQ(world().textOf("rire-device-title-11"), "Pixel 8");
  const std::string subtitle = world().textOf("rire-device-subtitle-11");
  // rfind with position 0 tests for a prefix. What follows the separator is the last-seen text,
  // which is not pinned here.
  EXPECT_EQ(subtitle.rfind("Android 14 \u00B7 ", 0), 0u) << subtitle;
  // With a blank model the title is built from the device's id, 12.
  EXPECT_EQ(world().textOf("rire-device-title-12"), "Device #12");
  EXPECT_FALSE(world().shows("rire-device-subtitle-12")) << "no OS and no last-seen date";
  EXPECT_FALSE(world().shows("rire-feedback-banner"));
}

TEST_F(RireConnectPageTest, TheServiceShownIsTheRequestedCandidateElseTheFirstPaidOne) {
  struct Case {
    const char* name;
    json::Json services;
    std::optional<std::string> requested;
    std::optional<std::string> shown;
    bool selector;
  };
  const json::Json external{{"id", "ext-1"}, {"access", "external"}, {"location", "1.2.3.4"}};
  const json::Json free{{"id", "free:1"}, {"vpn_tier", "free"}, {"location", "Riga, LV"}};
  const json::Json paid{{"id", "svc-2"}, {"location", "Oslo, NO"}};
  const json::Json pair{{"id", "svc-3"}, {"location", "Moscow, RU"}, {"is_ru_auto_pair_entry", true}};
  // The selector needs at least two candidates. In the first case ext-1 is filtered out and free:1
  // and svc-2 remain, so it shows; in the third the pair entry is dropped, svc-2 stands alone and
  // there is no selector.
  const std::vector<Case> cases = {
      {"an outside server is no candidate", json::Json::array({external, free, paid}), "ext-1", "svc-2", true},
      {"free services come after paid ones", json::Json::array({free, paid}), std::nullopt, "svc-2", true},
      {"an automatic pair entry is left out", json::Json::array({pair, paid}), std::nullopt, "svc-2", false},
      {"only outside servers: they are offered", json::Json::array({external}), std::nullopt, "ext-1", false},
  };
  for (const Case& c : cases) {
    // The services must be in the backend before the page opens, because opening starts the load.
    // Each case gets a new world, so no selection carries over from the one before.
    setServices(c.services);
    useWorld({"en", 1});
    openLoaded({.serviceId = c.requested});
    EXPECT_EQ(world().page()._selectedServiceId, c.shown) << c.name;
    EXPECT_EQ(world().shows("rire-service-selector"), c.selector) << c.name;
  }
  // An empty list leaves nothing to choose, so the load ends in the paywall without asking for a
  // link.
  setServices(json::Json::array());
  useWorld({"en", 1});
  openLoaded();
  EXPECT_TRUE(world().shows("rire-free-paywall-card")) << "no service to link";
}

TEST_F(RireConnectPageTest, TheSelectorStandsAboveTheSpinnerWhileTheLinkLoads) {
  // The delay holds the link request open long enough to observe the state between the two
  // redraws: candidates published, link still loading. It applies once, so it does not hold up
  // later requests for the same link.
  server->setFault("GET", "/services/1002/sub-link", RouteFault{.delay = 1500ms, .times = 1});
  world().open({.serviceId = "1002"});
  ASSERT_TRUE(world().settle([&] { return world().shows("rire-service-selector"); }));
  EXPECT_TRUE(world().page()._loading);
  EXPECT_TRUE(world().shows("rire-loading"));
  // A smaller top means higher on the page, so this checks the order and not just that both are
  // present.
  EXPECT_LT(world().top("rire-service-selector"), world().top("rire-loading"));

  // A tap on the selected pill during the load starts it again; the older result is dropped.
  const int generation = world().page()._generation;
  // The generation is compared right after the tap, without settling, because _selectService
  // raises it before it starts the request.
  world().tap("rire-service-pill-1002");
  EXPECT_EQ(world().page()._generation, generation + 1);
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  EXPECT_TRUE(world().shows("rire-hero-card"));
  world().tap("rire-service-pill-1002");
  EXPECT_EQ(world().page()._generation, generation + 1) << "selected and nothing loading: nothing happens";
}

TEST_F(RireConnectPageTest, APaidOnlyRefusalShowsThePaywallAndAnyOtherFailureItsMessageTwice) {
  // The refusal carries the paid-only code, which _loadServiceLink turns into _free with no
  // status; hence the paywall without a banner.
  routes().setPaidOnly("1002");
  openLoaded({.serviceId = "1002"});
  EXPECT_TRUE(world().shows("rire-free-paywall-card"));
  EXPECT_FALSE(world().shows("rire-feedback-banner")) << "the paywall is no error";

  // Lifted now because the retry below loads the page from the start and so returns to the
  // requested service 1002, not to 1001. Still paid-only, it would show the paywall instead of the
  // link.
  routes().setPaidOnly("1002", false);
  // A refusal with any code but the paid-only one, on a service that is neither free nor a guest
  // test, takes the error branch. The message must then appear in both the card and the banner.
  server->setFault("GET", "/services/1001/sub-link",
                   RouteFault{.status = 409, .refusalCode = "link_locked", .refusalMessage = "The link is being rebuilt", .times = 1});
  world().tap("rire-service-pill-1001");
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  EXPECT_TRUE(world().shows("rire-error-card"));
  EXPECT_EQ(world().textOf("rire-error-text"), "The link is being rebuilt");
  EXPECT_TRUE(bannerSays("The link is being rebuilt"));
  EXPECT_TRUE(world().page()._statusIsError);

  // The fault was set for one request only. The new load also resets _status, which is why the
  // banner is gone afterwards.
  world().tap("rire-retry-button");
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  EXPECT_TRUE(world().shows("rire-hero-card")) << "the retry runs the whole load again";
  EXPECT_FALSE(world().shows("rire-feedback-banner"));
}

TEST_F(RireConnectPageTest, UnlinkingADeviceIsKeptByTheBackendAndTheCountNeverGoesBelowZero) {
  addDevice(11);
  addDevice(12);
  openLoaded({.serviceId = "1002"});
  world().tap("rire-unlink-device-11");
  // Checked without settling: the row must show its spinner as soon as the tap is handled, before
  // the backend answers.
  EXPECT_TRUE(world().shows("rire-removing-device-11")) << "the row's spinner while it runs";
  // The id is cleared on success and on refusal alike, so this same wait serves as the end of each
  // unlink in this test.
  ASSERT_TRUE(world().settle([&] { return !world().page()._removingDeviceId; }));
  EXPECT_FALSE(world().shows("rire-device-row-11"));
  EXPECT_TRUE(world().shows("rire-device-row-12"));
  EXPECT_EQ(world().page()._link->hwidUsed, 1);
  EXPECT_TRUE(bannerSays(world().tr("rire_device_unlinked")));
  // Read from the backend's own state, so a row removed merely on the page would not pass.
  EXPECT_EQ(backendLink()["devices"].size(), 1u);

  // A device the backend no longer has: its refusal in the banner, the link as it was.
  {
    auto& state = server->serviceApi().state();
    // The devices are removed behind the page's back, under the state's lock. The block ends
    // before the tap, so the lock is released by the time the backend has to answer.
    auto lock = korvel::testing::backend::lockState(state);
    state.module(lock, "client_link")["links"]["1002"]["devices"] = json::Json::array();
  }
  world().tap("rire-unlink-device-12");
  ASSERT_TRUE(world().settle([&] { return !world().page()._removingDeviceId; }));
  EXPECT_TRUE(bannerSays("No such device on this link"));
  EXPECT_TRUE(world().page()._statusIsError);
  // The row stays after a refusal: the page keeps the link it had and does not guess what the
  // backend now holds.
  EXPECT_TRUE(world().shows("rire-device-row-12"));

  // A count the backend gave as 0 stays 0.
  routes().setLinkExtras("1002", {{"hwid_used", 0}, {"devices", json::Json::array({{{"id", 5}}})}});
  // _loadInitial sets _loading before it returns, so the wait that follows cannot pass on the
  // previous load's state.
  world().page()._loadInitial();
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  // A fixed success answer, so that the result depends on how the page updates its own count.
  server->setRoute("DELETE", "/services/1002/sub-link/devices/5", R"({"status":"success"})", 200);
  world().tap("rire-unlink-device-5");
  ASSERT_TRUE(world().settle([&] { return !world().page()._removingDeviceId; }));
  EXPECT_EQ(world().page()._link->hwidUsed, 0);
  EXPECT_TRUE(world().shows("rire-devices-empty"));
}

TEST_F(RireConnectPageTest, RotationAsksFirstAndTheNewLinkReplacesTheOld) {
  addDevice(11);
  openLoaded({.serviceId = "1002"});
  // Copied before the rotation, because the link that holds it is replaced.
  const std::string before = world().page()._link->token;

  world().tap("rire-rotate-link-button");
  ASSERT_TRUE(world().settle([&] { return world().shows("rire-rotate-confirm-button"); }));
  // Pops the topmost route, which is the open confirmation. The count of 0 requests below shows
  // that dismissing it is taken as a refusal.
  world().navigator().maybePop();  // dismissed: no answer
  world().advance(400ms);
  ASSERT_TRUE(world().settle([&] { return !world().shows("rire-rotate-confirm-button"); }));
  EXPECT_EQ(server->requestCount("POST", "/services/1002/sub-link/rotate"), 0u);

  world().tap("rire-rotate-link-button");
  ASSERT_TRUE(world().settle([&] { return world().shows("rire-rotate-confirm-button"); }));
  world().tap("rire-rotate-confirm-button");
  // Waits for a different token instead of for _rotating to be false, since that flag is also
  // false before the rotation starts.
  ASSERT_TRUE(world().settle([&] { return world().page()._link && world().page()._link->token != before; }));
  EXPECT_FALSE(world().page()._rotating);
  // One confirmed rotation brings the version to 2; the dismissed attempt must not have counted.
  EXPECT_EQ(world().page()._link->tokenVersion, 2);
  EXPECT_EQ(backendLink()["token"], world().page()._link->token);
  EXPECT_TRUE(bannerSays(world().tr("rire_rotate_success")));
  EXPECT_TRUE(world().shows("rire-devices-empty")) << "the old link's devices are gone";
}

TEST_F(RireConnectPageTest, ARotationConfirmedAfterAnAccountChangeDoesNothing) {
  openLoaded({.serviceId = "1002"});
  world().tap("rire-rotate-link-button");
  ASSERT_TRUE(world().settle([&] { return world().shows("rire-rotate-confirm-button"); }));
  // Raised while the confirmation is open, so the answer arrives under a newer revision than the
  // question was asked under.
  MyAPI::accountRevision().raise();
  world().tap("rire-rotate-confirm-button");
  // The account change starts a reload of its own. Waiting for its end gives a wrongly sent
  // rotation time to show up in the request count.
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  EXPECT_EQ(server->requestCount("POST", "/services/1002/sub-link/rotate"), 0u);
  EXPECT_FALSE(world().page()._rotating);
}

TEST_F(RireConnectPageTest, CopyPutsTheAddressOnTheClipboardAndAnImportRireCannotTakeFallsBackToIt) {
  openLoaded({.serviceId = "1002"});
  world().tap("rire-copy-link-button");
  EXPECT_EQ(clipboard(), rireUrl());
  EXPECT_TRUE(bannerSays(world().tr("rire_link_copied")));

  // Emptied so that the address found later can only have been put there by the import, not by the
  // copy above.
  ui::clipboardOf(world().tester().binding()).setText("");
  world().tap("rire-import-button");
  ASSERT_TRUE(world().settle([&] { return bannerSays(world().tr("rire_deeplink_unavailable")); }));
  ASSERT_FALSE(browser.opened.empty());
  // The deep link was tried first and recorded by the test's browser; the fallback follows because
  // it could not be taken.
  EXPECT_EQ(browser.opened.back(), "rire://add/" + rireUrl());
  EXPECT_EQ(clipboard(), rireUrl()) << "the address, not the deep link";
  // The fallback is reported as information: the address is on the clipboard, so the banner must
  // not be styled as an error.
  EXPECT_FALSE(world().page()._statusIsError);

  world().tap("rire-qr-toggle-button");
  EXPECT_TRUE(world().shows("rire-qr-panel"));
  EXPECT_EQ(world().textOf("rire-qr-link-text"), rireUrl());
}

TEST_F(RireConnectPageTest, TheUpgradeOpensTheCheckoutWithTheMultiRouteKeysAndThePolicyHidesIt) {
  openLoaded({.serviceId = "1002"});
  world().tap("rire-upgrade-x2-button");
  ASSERT_TRUE(world().settle([&] { return !browser.opened.empty(); }));
  // Compared as an ordered list, so a missing, extra or moved field fails the test.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"vpn_tier", "personal"}, {"service_id", "1002"}, {"multi_route", "x2"}, {"multi_route_x2", "1"}};
  EXPECT_EQ(lastOpenedQuery(), expected) << browser.opened.back();

  // Given the current account revision, with only the third flag differing from the call further
  // down that brings the offer back. One pump is enough, since a policy change rebuilds the page
  // without loading anything.
  RireConnectPolicy::instance().applyServerPolicy(true, true, false, MyAPI::accountRevision().value());
  world().tester().pump();
  EXPECT_FALSE(world().shows("rire-upgrade-x2-card")) << "the switch went off while the page was open";

  // The backend now supplies its own checkout address with multi_route=x3. The page must keep that
  // value and add just the absent key, giving multi_route=x3&multi_route_x2=1.
  routes().setLinkExtras("1002", {{"upgrade_checkout_url", "https://pay.korvel.test/x2?multi_route=x3"}});
  RireConnectPolicy::instance().applyServerPolicy(true, true, true, MyAPI::accountRevision().value());
  world().page()._loadInitial();
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  world().tap("rire-upgrade-x2-button");
  // The first tap's address is still recorded, so the second one is awaited by the count, not by
  // the list being non-empty.
  ASSERT_TRUE(world().settle([&] { return browser.opened.size() == 2; }));
  EXPECT_EQ(browser.opened.back(), "https://pay.korvel.test/x2?multi_route=x3&multi_route_x2=1");
}

TEST_F(RireConnectPageTest, AnX2LinkWithoutASummaryShowsTheFixedRoutesAndNoUpgrade) {
  // Marks the link as x2 but gives no routes_summary, so the cities, countries and the total of 14
  // must come from the fixed routes.
  routes().setLinkExtras("1002", {{"multi_route_x2", true}});
  openLoaded({.serviceId = "1002"});
  EXPECT_TRUE(world().shows("rire-badge-x2-active"));
  EXPECT_TRUE(world().shows("rire-routes-matrix-card"));
  EXPECT_FALSE(world().shows("rire-upgrade-x2-card"));
  EXPECT_EQ(textIn("rire-routes-total-badge"), world().tr("rire_routes_total_badge", {{"count", "14"}}));
  for (const char* code : {"rire-entry-chip-mow", "rire-entry-chip-led", "rire-entry-chip-ovb", "rire-exit-chip-DE", "rire-exit-chip-RU"}) {
    EXPECT_TRUE(world().shows(code)) << code;
  }

  // Each list falls back on its own: the empty entry list gives the fixed cities, while the exit
  // list is used as given. "de" appears as DE, and NL is absent because the fixed countries are
  // not merged in.
  routes().setLinkExtras("1002", {{"multi_route_x2", true}, {"routes_summary", {{"entry_cities", json::Json::array()}, {"exit_countries", {"de"}}}}});
  world().page()._loadInitial();
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  EXPECT_TRUE(world().shows("rire-entry-chip-mow")) << "an empty entry list: the fixed cities";
  EXPECT_TRUE(world().shows("rire-exit-chip-DE"));
  EXPECT_FALSE(world().shows("rire-exit-chip-NL"));
}

TEST_F(RireConnectPageTest, TheWidthPicksTheLayout) {
  struct Case {
    double width;
    bool twoColumns;
    bool subtitleWithQrOpen;
  };
  // Each pair of widths straddles one edge: 860 and 859 separate two columns from one, and 385 and
  // 384 decide whether the subtitle survives an open QR panel.
  for (const Case& c : std::vector<Case>{{860, true, true}, {859, false, true}, {385, false, true}, {384, false, false}}) {
    useWorld({"en", 1}, ui::Size{c.width, 900});
    openLoaded({.serviceId = "1002"});
    const ui::Rect hero = world().tester().getRect(find::byKey(key("rire-hero-card")));
    const ui::Rect devices = world().tester().getRect(find::byKey(key("rire-devices-card")));
    // The columns are judged by geometry: side by side, the devices card starts to the right of
    // the hero card's right edge; stacked, it does not.
    EXPECT_EQ(devices.left > hero.right, c.twoColumns) << c.width;
    // The subtitle is checked with the panel open, the condition under which the narrowest layout
    // leaves it out.
    world().tap("rire-qr-toggle-button");
    EXPECT_EQ(world().shows("rire-hero-subtitle"), c.subtitleWithQrOpen) << c.width;
  }
}

TEST_F(RireConnectPageTest, AnAccountChangeWhileOpenLoadsAgainForTheNewAccount) {
  openLoaded({.serviceId = "1002"});
  // Counted before the change, so the later comparison proves exactly one further read of the
  // link.
  const std::size_t reads = server->requestCount("GET", "/services/1002/sub-link");
  MyAPI::accountRevision().raise();
  // No settling between the raise and these checks: the old account's link must be gone at once,
  // not when the new one arrives.
  EXPECT_TRUE(world().page()._loading);
  EXPECT_FALSE(world().page()._link.has_value());
  ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
  EXPECT_EQ(server->requestCount("GET", "/services/1002/sub-link"), reads + 1);
  EXPECT_TRUE(world().shows("rire-hero-card"));
}

// The page as it looks: a 1x link with devices, the paywall and an x2 link, in English and
// Arabic, narrow and wide.
TEST_F(RireConnectPageTest, Screens) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  addDevice(11, {{"device_model", "Pixel 8"}});
  addDevice(12, {{"device_model", "ThinkPad"}, {"device_os", "Windows"}, {"os_version", "11"}});
  // Three services give the three looks: 1002 stays a 1x link, 1003 becomes x2 and 1001 is refused
  // as paid-only.
  routes().setLinkExtras("1003", {{"multi_route_x2", true}});
  routes().setPaidOnly("1001");
  const char* copyTo = "/tmp/png-60";
  // With an error code the filesystem calls do not throw, so a failed copy does not end the test;
  // what is asserted is that the screenshot itself exists.
  std::error_code ec;
  std::filesystem::create_directories(copyTo, ec);
  auto keep = [&](const std::filesystem::path& png) {
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
    std::filesystem::copy_file(png, std::filesystem::path(copyTo) / png.filename(), std::filesystem::copy_options::overwrite_existing, ec);
  };
  // Two languages, two sizes and four screenshots for each combination make 16 in all.
  for (const char* language : {"en", "ar"}) {
    for (ui::Size size : {kNarrow, kWide}) {
      useWorld({language, 1}, size);
      openLoaded({.serviceId = "1002"});
      world().tap("rire-qr-toggle-button");
      keep(world().screenshot("rire_connect_1x"));
      world().ensureVisible("rire-security-card");
      keep(world().screenshot("rire_connect_1x_lower"));
      // Called directly instead of tapping the pill, since the page has just been scrolled to the
      // security card. It sets _loading before returning, so the wait covers the new link.
      world().page()._selectService("1003");
      ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
      keep(world().screenshot("rire_connect_x2"));
      world().page()._selectService("1001");
      ASSERT_TRUE(world().settle([&] { return !world().page()._loading; }));
      keep(world().screenshot("rire_connect_paywall"));
    }
  }
}

}  // namespace
}  // namespace korvel::app::rire_testing
