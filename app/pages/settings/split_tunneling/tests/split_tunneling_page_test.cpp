// The relay routing rules page against the local HTTPS backend over real TLS, with the fake
// runner channels carrying the split connect: the rules listed, added, edited and deleted on
// the backend; the per-device-only mode that keeps them in this device's preferences; what
// the page shows when the services cannot be read or are all shared; the split connect and
// the proxy document it hands to the runner; and the page as people see it.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/pages/settings/split_tunneling/tests/split_tunneling_page_fixture.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/local_split_storage.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/relay_rules/relay_rule_confirm_dialogs.h"
#include "app/widgets/relay_rules/rule_form_dialog.h"
#include "app/widgets/settings/location_split/shared_split_notice.h"
#include "app/widgets/split_tunnel/split_protocol_switch_dialog.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/relay_rule_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using namespace split_tunneling_testing;

// One page goes through listing, adding, editing and deleting in turn, so each step starts from
// what the last one left: four rules, five after the add, still five after the edit, four after
// the delete.
TEST_F(SplitTunnelingPageTest, TheBackendsRulesAreListedAddedEditedAndDeleted) {
  // The four rules cover the row kinds: direct, hidden relay, an exit that is loaded, and an exit
  // id that matches no service.
  giveRules(json::Json::array({storedRule("r-1", "1001", "shop.example", "direct"),
                               storedRule("r-2", "1001", "hidden.example", "relay"),
                               storedRule("r-3", "1001", "video.example", "service", "1002"),
                               storedRule("r-4", "1001", "gone.example", "service", "svc-9999")}));
  openPage();
  SplitTunnelingPageState& page = world->page();
  ASSERT_EQ(page.ownedServices().size(), 3u);
  // The page holds the relay rule although no row shows it; only siteRules() filters it out.
  EXPECT_EQ(page.rules.size(), 4u);
  EXPECT_TRUE(world->shows(rowKey("r-1")));
  EXPECT_FALSE(world->shows(rowKey("r-2"))) << "relay rules stay hidden";
  // Searches inside one row, because the same word may stand in several rows. It looks afresh on
  // each call, so it can also serve as a condition to wait for.
  const auto directIn = [&](const std::string& id) {
    return ui::find::descendant(ui::find::byKey(key(rowKey(id))), ui::find::text("Direct")).count() == 1;
  };
  EXPECT_TRUE(directIn("r-1"));
  EXPECT_FALSE(directIn("r-3")) << "an exit among the services shows its label";
  EXPECT_TRUE(directIn("r-4")) << "an exit that is not loaded reads as direct";

  // Add: the first owned service owns it; the typed text is stored in its canonical form.
  fillForm(P::kAddRuleKey, "https://News.Example.org/", "1003");
  // The first wait covers the request reaching the backend, the second the page's own list and the
  // snack bar, so a failure tells which half did not happen.
  ASSERT_TRUE(world->settleLoaded([&] { return backendRules().size() == 5; }));
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().rules.size() == 5 && world->showsText("Rule saved"); }));
  const json::Json added = backendRules().back();
  EXPECT_EQ(added["service_id"], "1001");
  EXPECT_EQ(added["target"], "news.example.org");
  EXPECT_EQ(added["target_type"], "domain");
  // The action remains "direct" even with a service as the exit; storedRule() pairs them the same
  // way, with "relay" only for a relay destination.
  EXPECT_EQ(added["action"], "direct");
  EXPECT_EQ(added["destination_type"], "service");
  EXPECT_EQ(added["destination_service_id"], "1003");
  EXPECT_TRUE(world->shows(rowKey(added["id"].get<std::string>())));
  EXPECT_TRUE(logs.containsFragment(
      "split_rule_changed action=added editor=split service_id=1001 target_type=domain destination=service"));

  // Edit: the rule goes direct and carries no exit any more.
  world->tap(rowKey("r-3"));
  world->tap(destinationKey("direct"));
  world->tap(RuleFormDialog::kSaveKey);
  // Only the destination was tapped, so the target must come through unchanged while the old exit
  // id disappears from the stored record rather than staying behind.
  ASSERT_TRUE(world->settleLoaded([&] { return backendRule("r-3")["destination_type"] == "direct"; }));
  EXPECT_FALSE(backendRule("r-3").contains("destination_service_id"));
  EXPECT_EQ(backendRule("r-3")["target"], "video.example");
  ASSERT_TRUE(world->settleLoaded([&] { return directIn("r-3"); }));

  // Delete: a cancel keeps the rule, a confirmation removes it.
  world->tap(rowKey("r-1") + P::kRuleDeleteSuffix);
  world->tap(kRelayRuleDeleteCancelKey);
  EXPECT_FALSE(backendRule("r-1").is_null());
  world->tap(rowKey("r-1") + P::kRuleDeleteSuffix);
  world->tap(kRelayRuleDeleteConfirmKey);
  // Waits for both sides at once: the record gone from the backend and the row gone from the page.
  ASSERT_TRUE(world->settleLoaded([&] { return backendRule("r-1").is_null() && !world->shows(rowKey("r-1")); }));
  EXPECT_TRUE(logs.containsFragment(
      "split_rule_changed action=deleted editor=split service_id=1001 target_type=domain destination=direct"));
  // The hidden relay rule must outlive edits of its neighbours, since the page gives no sign of it
  // if it is lost.
  EXPECT_FALSE(backendRule("r-2").is_null());
}

// No rules are stored beforehand, so a rule found on the page at the end could only come from the
// refused add.
TEST_F(SplitTunnelingPageTest, ARefusedAddShowsTheBackendsMessageAndChangesNothing) {
  server->setFault("POST", kAddRoute, {.status = 422, .refusalCode = "invalid_rule", .refusalMessage = "No such target"});
  openPage();
  fillForm(P::kAddRuleKey, "a.example", std::nullopt);
  ASSERT_TRUE(world->settleLoaded([&] { return world->showsText("No such target"); }));
  EXPECT_EQ(server->requestCount("POST", kAddRoute), 1u);
  // The single request is the load made by openPage().
  EXPECT_EQ(server->requestCount("GET", "/routing-rules"), 1u) << "no reload after a refusal";
  EXPECT_TRUE(world->page().rules.empty());
  EXPECT_FALSE(world->showsText("Rule saved"));
}

// Follows the local copy through the whole mode: two rules copied, three after the add, three
// after the edit, two after the delete. The backend keeps its own two throughout.
TEST_F(SplitTunnelingPageTest, PerDeviceOnlyKeepsTheRulesInThisDevicesPreferences) {
  giveRules(json::Json::array({storedRule("r-1", "1001", "shop.example", "direct"),
                               storedRule("r-2", "1001", "hidden.example", "relay")}));
  openPage();

  // Switching on copies what is on screen, relay rules included, each with its service.
  world->tap(P::kPerDeviceToggleKey);
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().perDeviceOnly; }));
  // Both the switch and the copy are stored under the account's owner key, so the checks must read
  // with the same key.
  EXPECT_TRUE(isSplitTunnelPerDeviceOnly(*prefs(), kOwner));
  std::optional<json::Json> local = localCopy();
  // Must be an assertion that stops the test, as the lines after it dereference the optional.
  ASSERT_TRUE(local);
  ASSERT_EQ(local->size(), 2u);
  EXPECT_EQ((*local)[1]["target"], "hidden.example");
  EXPECT_EQ((*local)[1]["service_id"], "1001");
  EXPECT_EQ((*local)[1]["destination_type"], "relay");

  // Adding and editing change the local copy only.
  const std::size_t postsBefore = server->requestCount("POST", kAddRoute);
  fillForm(P::kAddRuleKey, "10.1.2.3/24", "1002");
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().rules.size() == 3; }));
  // Taken by value: the edit below changes the page's list, and the id is still needed afterwards
  // to compare with.
  const RelayRoutingRule added = world->page().rules.back();
  // rfind() with position 0 tries only the start of the string, so this checks the prefix made by
  // localRuleId().
  EXPECT_EQ(added.id.rfind("local_", 0), 0u) << added.id;
  EXPECT_EQ(added.serviceId, "1001");
  EXPECT_EQ(added.target, "10.1.2.0/24");
  EXPECT_EQ(added.targetType, RelayRuleTargetType::ip);
  EXPECT_EQ(added.destinationServiceId, "1002");
  EXPECT_EQ(server->requestCount("POST", kAddRoute), postsBefore);
  EXPECT_EQ(backendRules().size(), 2u);

  world->tap(rowKey(added.id));
  world->tap(destinationKey("direct"));
  world->tap(RuleFormDialog::kSaveKey);
  // The edited rule is still the last one: an edit replaces it in place and keeps its id and
  // owner, rather than appending a new rule.
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().rules.back().destinationType == RelayRuleDestinationType::direct; }));
  EXPECT_EQ(world->page().rules.back().id, added.id);
  EXPECT_EQ(world->page().rules.back().serviceId, "1001");
  EXPECT_FALSE(world->page().rules.back().destinationServiceId);
  local = localCopy();
  ASSERT_TRUE(local);
  ASSERT_EQ(local->size(), 3u);
  EXPECT_EQ((*local)[2]["id"], added.id);
  EXPECT_EQ((*local)[2]["destination_type"], "direct");

  // Deleting too; then switching off shows the backend's rules again and keeps the copy.
  world->tap(rowKey("r-1") + P::kRuleDeleteSuffix);
  world->tap(kRelayRuleDeleteConfirmKey);
  ASSERT_TRUE(world->settleLoaded([&] { return !world->shows(rowKey("r-1")); }));
  // The delete touched the local copy only, which is what lets this row come back once the mode is
  // switched off.
  EXPECT_FALSE(backendRule("r-1").is_null());
  world->tap(P::kPerDeviceToggleKey);
  ASSERT_TRUE(world->settleLoaded([&] { return !world->page().perDeviceOnly && world->shows(rowKey("r-1")); }));
  EXPECT_EQ(world->page().rules.size(), 2u);
  ASSERT_TRUE(localCopy());
  // The counts agree but the rules differ: the page now shows r-1 and r-2 from the backend, while
  // the copy holds r-2 and the added rule.
  EXPECT_EQ(localCopy()->size(), 2u);
}

// The backend holds one rule, so 0 proves that an empty local list was honoured, and 1 for an
// unreadable text is the backend's rule shown instead. In the last case the 7 is skipped and the
// one object becomes the one rule.
TEST_F(SplitTunnelingPageTest, InPerDeviceOnlyModeALocalCopyReplacesTheBackendsRulesOnlyWhenItReads) {
  giveRules(json::Json::array({storedRule("r-1", "1001", "shop.example", "direct")}));
  struct Case {
    const char* name;
    const char* stored;
    std::size_t rules;
  };
  const Case cases[] = {
      {"an empty list shows no rules", "[]", 0},
      {"a text that is no list shows the backend's", "{\"id\":\"x\"}", 1},
      {"a malformed text shows the backend's", "[{", 1},
      {"elements that are no objects are skipped", R"([7,{"id":"l-1","service_id":"1001","target":"a.example","target_type":"domain","action":"direct","destination_type":"direct"}])", 1},
  };
  const std::shared_ptr<Preferences> stored = prefs();
  // The world is made without opening the page, because its loop is needed to finish the writes
  // below, and openPage() would load before they are stored.
  world = std::make_unique<SplitTunnelingPageWorld>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both writes must be finished before open(), whose load reads the mode and the copy.
    ASSERT_TRUE(world->settleFuture(setSplitTunnelPerDeviceOnly(stored, true, kOwner)));
    ASSERT_TRUE(world->settleFuture(writeLocalRelayRulesRaw(stored, c.stored, kOwner)));
    ASSERT_TRUE(world->open());
    EXPECT_TRUE(world->page().perDeviceOnly);
    EXPECT_EQ(world->page().rules.size(), c.rules);
    // Closing makes the next case start with a new page and a fresh load; otherwise two pages
    // would be found by type.
    ASSERT_TRUE(world->close());
  }
}

TEST_F(SplitTunnelingPageTest, PullingTheBodyDownReloadsTheRules) {
  openPage();
  EXPECT_TRUE(world->page().rules.empty());
  giveRules(json::Json::array({storedRule("r-1", "1001", "shop.example", "direct")}));
  // Taken after the first load, so the comparisons below count only what the pulls cause.
  const std::size_t listed = server->requestCount("GET", "/routing-rules");
  // A short pull is a scroll, not a reload.
  world->tester.drag(ui::find::byKey(key("split-tunnel-body")), {0, 30});
  // A condition that holds at once still runs one 16 ms frame and six of 50 ms, 316 ms of virtual
  // time in which a wrongly started reload could send its request.
  world->settle([] { return true; });
  EXPECT_EQ(server->requestCount("GET", "/routing-rules"), listed);
  world->tester.drag(ui::find::byKey(key("split-tunnel-body")), {0, 200});
  ASSERT_TRUE(world->settleLoaded([&] { return world->shows(rowKey("r-1")); }));
  // Exactly one more request: a single long pull must not start two loads.
  EXPECT_EQ(server->requestCount("GET", "/routing-rules"), listed + 1);
}

// Only the services request fails; the rules request is still answered.
TEST_F(SplitTunnelingPageTest, WithoutTheServicesTheErrorShowsAndTheRuleActionsAreInert) {
  giveRules(json::Json::array({storedRule("r-1", "1001", "shop.example", "direct")}));
  server->setFault("GET", "/services/active", {.status = 503});
  openPage();
  EXPECT_TRUE(world->page().servicesFailed);
  EXPECT_TRUE(world->shows("split-tunnel-load-error"));
  // A failed request must not look like an account without services, so the error shows and the
  // no-service notice does not.
  EXPECT_FALSE(world->shows(P::kNoServiceKey));
  EXPECT_TRUE(world->shows(P::kAddRuleKey));
  world->tap(P::kAddRuleKey);
  // The add button is visible, yet the form stays shut: with no services loaded, ownServiceId()
  // has no owner to give a new rule.
  EXPECT_FALSE(world->shows(RuleFormDialog::kTargetFieldKey));
  world->tap(P::kRuDirectCardKey);
  EXPECT_EQ(server->requestCount("POST", kAddRoute), 0u);
  // The per-device switch still works.
  world->tap(P::kPerDeviceToggleKey);
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().perDeviceOnly; }));
}

TEST_F(SplitTunnelingPageTest, AccountsOfSharedServicesOnlySeeTheSharedNotice) {
  {
    // The inner block releases the lock before openPage(), whose requests the backend answers from
    // this same state.
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    json::Json& services = state.services(lock);
    // The services to keep go into a new array, because erasing from the list while iterating over
    // it would invalidate the loop.
    json::Json kept = json::Json::array();
    for (const json::Json& s : services) {
      // A corporate service counts as a guest one, so ownedServices() comes out empty while the
      // service list itself does not, which is the condition of onlySharedServices().
      if (s.value("access", "") == "corporate") kept.push_back(s);
    }
    services = kept;
  }
  openPage();
  EXPECT_TRUE(world->page().onlySharedServices());
  EXPECT_TRUE(world->shows(SharedSplitNotice::kNoticeKey));
  EXPECT_FALSE(world->shows(P::kAddRuleKey));
  EXPECT_FALSE(world->shows(P::kConnectKey));
  // pageTexts() has no entry for this text, so it is looked for by its key.
  EXPECT_FALSE(world->showsText("split_tunnel_description"));
}

// Follows the connect from the button through the protocol dialog to the call recorded by the fake
// runner, then reads the configuration that call carried.
TEST_F(SplitTunnelingPageTest, TheSplitConnectAsksForTheSwitchAndHandsTheProxyDocumentToTheRunner) {
  giveRules(json::Json::array({storedRule("r-1", "1001", "video.example", "service", "1002"),
                               storedRule("r-2", "1001", "bank.example", "direct")}));
  openPage();
  world->tap(P::kConnectKey);
  ASSERT_TRUE(world->shows(SplitTunnelProtocolSwitchDialog::kDialogKey)) << "Draxo is selected: the split switches";
  world->tap(SplitTunnelProtocolSwitchDialog::kContinueKey);
  // `connecting` is false before the connect starts as well, so the message is awaited too. The
  // limit is a minute instead of the usual twenty seconds.
  ASSERT_TRUE(world->settleLoaded([&] { return !world->page().connecting && world->page().connectMessage; },
                            std::chrono::seconds(60)));
  EXPECT_EQ(world->page().connectMessage, "Connected with rules");
  const auto* call = runner.vpn.lastCall("connect");
  // lastCall() gives a pointer, and the next line reads through it, so a missing call has to stop
  // the test here.
  ASSERT_NE(call, nullptr);
  const json::Json document = json::parse(call->text("config")).value();
  EXPECT_EQ(document["outbounds"][0]["settings"]["vnext"][0]["address"], "203.0.113.20");
  const json::Json& routing = document["routing"]["rules"];
  // Two of the four routing rules stand ahead of the page's own, which follow at positions 2 and 3
  // in page order. Order matters because the proxy applies the first rule that matches.
  ASSERT_EQ(routing.size(), 4u) << routing.dump();
  EXPECT_EQ(routing[2]["domain"][0], "domain:video.example");
  // The tag is compared with the one the outbound carries, so the test depends on the two agreeing
  // and not on a fixed name.
  EXPECT_EQ(routing[2]["outboundTag"], document["outbounds"][0]["tag"]);
  EXPECT_EQ(routing[3]["domain"][0], "domain:bank.example");
  EXPECT_EQ(routing[3]["outboundTag"], "direct");
  EXPECT_TRUE(MyVPN::state().splitTunnelActive);
}

// The refusal comes before anything starts: the message names the usable protocols, the runner
// gets no connect call and the page leaves its connecting state.
TEST_F(SplitTunnelingPageTest, ASplitWithoutAnExitThatCarriesItStartsNothing) {
  // No rule names an exit: the first service is the exit, and it offers no proxy kind.
  giveRules(json::Json::array({storedRule("r-1", "1001", "bank.example", "direct")}));
  openPage();
  world->tap(P::kConnectKey);
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().connectMessage.has_value(); }));
  // The list is filled into the {protocols} placeholder of the text in pageTexts().
  EXPECT_EQ(world->page().connectMessage, "Needs VLESS, Xray, V2Ray, Shadowsocks, Outline");
  EXPECT_EQ(runner.vpn.callCount("connect"), 0u);
  EXPECT_FALSE(world->page().connecting);
}

TEST_F(SplitTunnelingPageTest, WithNoRulesAtAllTheConnectButtonDoesNothingButHiddenRelayRulesCount) {
  openPage();
  EXPECT_TRUE(world->showsText("No rules"));
  world->tap(P::kConnectKey);
  // tap() has already let frames run, so a message set straight away by the button would be seen
  // here.
  EXPECT_FALSE(world->page().connectMessage);
  EXPECT_FALSE(world->shows(SplitTunnelProtocolSwitchDialog::kDialogKey));
  // The page is reopened so that its load picks up the rule stored next.
  ASSERT_TRUE(world->close());

  // Only a hidden relay rule: the list is empty, yet the connect plans the split.
  giveRules(json::Json::array({storedRule("r-1", "1001", "hidden.example", "relay")}));
  ASSERT_TRUE(world->open());
  // siteRules() is empty, hence the text, while `rules` holds the relay rule that the connect goes
  // by.
  EXPECT_TRUE(world->showsText("No rules"));
  world->tap(P::kConnectKey);
  ASSERT_TRUE(world->settleLoaded([&] { return world->page().connectMessage.has_value(); }));
  // The same answer as for a direct rule alone: a relay rule names no exit either, so the first
  // service is tried and offers no proxy kind.
  EXPECT_EQ(world->page().connectMessage, "Needs VLESS, Xray, V2Ray, Shadowsocks, Outline");
}

// Renders the page once for each look and saves a picture. The rules give a direct row, an exit
// for a domain, an exit for an address range, and a relay rule that must not appear.
TEST_F(SplitTunnelingPageTest, AsPeopleSeeIt) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  giveRules(json::Json::array({storedRule("r-1", "1001", "sberbank.ru", "direct"),
                               storedRule("r-2", "1001", "video.example.com", "service", "1002"),
                               storedRule("r-3", "1001", "10.20.0.0/16", "service", "1003", "ip"),
                               storedRule("r-4", "1001", "hidden.example", "relay")}));
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Made inside the loop, so each look starts with its own screen and page and nothing carries
    // over.
    screen_testing::AppScreen screen(look, {400, 1500});
    screen.show(SplitTunnelingPage::create({}));
    const auto loaded = [&] {
      const ui::Finder page = ui::find::byType<SplitTunnelingPage>();
      // The count is tested first, because the state can only be fetched once exactly one page is
      // in the tree.
      return page.count() == 1 && !screen.tester().state<SplitTunnelingPageState>(page).loading;
    };
    // settleTester() is called directly, as this test shows the page on a screen of its own and
    // has no SplitTunnelingPageWorld.
    ASSERT_TRUE(settleTester(screen.tester(), loaded));
    // Images may arrive after the load has ended, so they are awaited before the picture is taken.
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("relay_rules_page") << "\n";
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
