// The location split page's save on virtual time, over the real controller and drivers on the
// fake runner, with the backend's answers scripted on a fake transport: the choice check,
// the reconnect of a running tunnel through the save's apply attempt, the attempt's 65 s
// bound, the fall-back restart when the reconnect fails, the texts of backend refusals and
// the silence of a save whose page moved on.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/location_split/location_split_page.h"
#include "app/pages/settings/location_split/restart/split_tunnel_restart.h"
#include "app/pages/settings/location_split/save/location_split_save.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace http = toolkit::http;
namespace find = ui::find;
using namespace std::chrono_literals;
using korvel::testing::fakes::Reply;

// answer() cuts this prefix off a request's URL, so its routes compare by path alone; a URL that
// starts otherwise is compared whole.
const std::string kBase = "https://api.korvelvpn.test/api";

std::string base64Of(const std::string& text) { return testing::base64Of(text); }

// A service the account owns whose tunnel is WireGuard (the legacy profile).
json::Json wireGuardService(const std::string& id, const std::string& location) {
  // The profile travels base64-encoded inside the service record, and every service made here
  // carries the same one; only id and location tell them apart.
  return json::Json{{"id", id}, {"location", location}, {"protocol_id", "wireguard"},
                    {"config_base64", base64Of(testing::kWireGuardProfile)}};
}

// Each test sets its script first (putDelay, refusal, runner replies), optionally brings a tunnel
// up with running(), then calls open() and save(). The page, the controller and the fake backend
// share the screen tester's executor and clock, so a wait of minutes costs no real time.
class LocationSplitSaveTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the process-wide hooks can be pointed at this
  // fixture's runner, clock and transport. They must be in place before a page or a tunnel starts.
  LocationSplitSaveTest() {
    Preferences::setStorage(storage);
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor()});
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor(), fake));
    MyAPI::hooks().clock = &screen.tester().clock();
    // Read before the next line replaces the context; the destructor puts this copy back for
    // whatever runs next in the process.
    savedStores = LocalStoreContext::get();
    // The stores' account key is the same "owner-1" that signs in below, so stored data and
    // session belong to one account.
    LocalStoreContext::set({.accountKey = [] { return std::optional<std::string>("owner-1"); }});
    testing::signInForTest("owner-1");
    // The handler captures the fixture, which is why the destructor drains the executor while the
    // members still exist.
    fake->setHandler([this](const http::FakeRequest& r) { return answer(r); });
  }
  ~LocationSplitSaveTest() override {
    // Replacing the tree disposes of the page first, while the contexts it uses are still set;
    // draining the executor then lets leftover work finish before the hooks are reset.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    executor().runUntilIdle();
    ReconnectHold::configure({});
    ApiEndpoint::setContext({});
    LocalStoreContext::set(savedStores);
    Preferences::setStorage(nullptr);
  }

  toolkit::async::VirtualExecutor& executor() { return screen.tester().executor(); }
  time::VirtualClock& clock() { return screen.tester().clock(); }

  // The backend as this test scripts it: the services list, and the configuration's PUT
  // answered with what was sent and the next revision (after `putDelay`), or refused.
  http::FakeReply answer(const http::FakeRequest& r) {
    // Matched on the whole URL and ahead of the prefix cut, so a health check is answered whatever
    // host it goes to.
    if (r.url.ends_with("/health")) return http::FakeReply::json(200, json::Json{{"status", "success"}});
    const std::string rest = r.url.starts_with(kBase) ? r.url.substr(kBase.size()) : r.url;
    if (rest.starts_with("/services/active")) {
      return http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", services}});
    }
    if (rest == "/split-tunneling" && r.method == "PUT") {
      // Counted before the refusal is looked at, so puts holds the calls that went out, not those
      // that were accepted.
      ++puts;
      json::Json stored = json::parse(r.body).value();
      // The reply echoes the sent configuration with the raised number: starting from 4, the first
      // PUT returns revision 5. A refused PUT raises it too.
      stored["revision"] = ++revision;
      // A refusal serves one PUT. The reply is built before reset() because it reads the status
      // and body from the optional. It is returned at once; putDelay applies to accepted calls
      // only.
      if (refusal) {
        http::FakeReply refused = http::FakeReply::json(refusal->first, refusal->second);
        refusal.reset();
        return refused;
      }
      return http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", stored}}).after(putDelay);
    }
    return http::FakeReply::json(404, json::Json::object());
  }

  // Built from the same JSON that "/services/active" returns, so the page's list and the backend's
  // agree. Each call makes a new list.
  ActiveServiceList serviceList() {
    ActiveServiceList list;
    for (const json::Json& s : services) list.push_back(ActiveService::fromJson(s));
    return list;
  }
  // The service's WireGuard tunnel runs; the runner's records start afresh.
  void running(const std::string& id) {
    // The id has to be one of services; otherwise this pointer stays null and is handed to
    // connectService as such.
    ActiveServicePtr service;
    for (const ActiveServicePtr& s : serviceList()) {
      if (s->id() == id) service = s;
    }
    toolkit::async::Future<bool> up = MyVPN::connectService(service, VPNProtocolType::wireguard);
    executor().advanceUntil([&] { return up.isReady(); }, 60s);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(up.isReady() && up.value());
    // Without this the connect above would count in the tests: a save that reconnects once would
    // show two wireguardConnect calls instead of one.
    runner.vpn.clearCalls();
  }

  // Opens the page above a home route, as the openers do; the result arrives in `result`.
  void open(const std::string& config, const std::string& savedEntry) {
    // A fresh navigator for every page (a table's cases open one each).
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    // The page needs a route beneath it, so that closing it has somewhere to return to and
    // completes the pushed route's future.
    screen.show(ui::SizedBox::create({.key = ui::ValueKey<std::string>::make("home")}));
    ui::NavigatorState& navigator = screen.tester().state<ui::NavigatorState>(find::byType<ui::Navigator>());
    // Each open() replaces the future, so closed speaks of the page opened last.
    closed = navigator.pushFor<LocationSplitConfig>(MyNavigator::rightRoute(
        LocationSplitPage::kRouteName,
        LocationSplitPage::create({.config = LocationSplitConfig::fromJson(json::parse(config).value()),
                                   .savedEntryServiceId = savedEntry,
                                   .services = serviceList()})));
    screen.tester().pumpAndSettle();
  }
  // Looks the state up in the current tree, so it may be called only while the page is shown;
  // after a close, check pageShown() or closed instead.
  LocationSplitPageState& page() {
    return screen.tester().state<LocationSplitPageState>(find::byType<LocationSplitPage>());
  }
  bool pageShown() { return find::byType<LocationSplitPage>().exists(); }

  // Starts the save and runs virtual time (drawing frames) until it ended.
  void save(time::Duration limit = 5min) {
    // The task is kept in a local for the whole run, and its future tells when it ended. The loop
    // moves in 100 ms steps, so a measured duration can exceed the real end by about one step.
    toolkit::async::Task<void> saving = saveLocationSplit(page());
    toolkit::async::Future<void> done = saving.future();
    const time::MonoTime until = clock().now() + limit;
    while (!done.isReady() && clock().now() < until) screen.tester().pump(100ms);
    ASSERT_TRUE(done.isReady()) << "the save did not end";
    // Lets the closing route's transition finish; only then does pageShown() tell whether the page
    // is gone.
    screen.tester().pumpAndSettle();
  }

  // Matches a fragment of any line captured so far, so in a table test a line from an earlier case
  // would match as well.
  bool logged(const std::string& fragment) {
    for (const log::Line& line : screen.logs().lines()) {
      if (line.text.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

  // Declared so that the recorders outlive the tester and the runner goes before it; the
  // screen's own log capture holds what the save records.
  testing::ScopedConnectionState loopController{testing::ScopedConnectionState::Companions::keep};
  // Declared ahead of the recorder, whose handler appends to it; members are destroyed in reverse
  // order, so the list is still there while the handler is installed.
  std::vector<std::string> unhandled;
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(toolkit::async::describe(e)); }};
  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
  // Stands before the scope, the runner, the drivers and the transport because each of them is
  // built on this tester's executor or clock.
  screen_testing::AppScreen screen{{"en", 1}, {420, 800}};
  toolkit::async::Executor::Scope scope{screen.tester().executor()};
  korvel::testing::fakes::FakeRunner runner{screen.tester().executor()};
  testing::RealDrivers drivers{runner, screen.tester().clock()};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(screen.tester().executor());
  LocalStoreContext savedStores;

  json::Json services = json::Json::array({wireGuardService("101", "Amsterdam, NL"), wireGuardService("103", "Berlin, DE")});
  int puts = 0;
  std::int64_t revision = 4;
  time::Duration putDelay{};
  std::optional<std::pair<int, json::Json>> refusal;
  // Not ready while the page is open, ready and empty when it was left without a result, ready
  // with the configuration after a completed save.
  toolkit::async::Future<std::optional<LocationSplitConfig>> closed;
};

// Entry and others are both chosen; only the streaming rule's empty destination is missing, hence
// count=1 in the log.
TEST_F(LocationSplitSaveTest, UnchosenDestinationsStopTheSaveBeforeAnyCall) {
  open(R"({"entry_service_id":"101","others":"101","rules":[{"preset_id":"streaming","destination":""}]})", "101");
  save();
  EXPECT_EQ(puts, 0);
  EXPECT_TRUE(page().showMissing);
  EXPECT_EQ(page().errorKey, "location_split_choose_required");
  EXPECT_EQ(page().error, page().text("location_split_choose_required"));
  EXPECT_EQ(page().saveGeneration, 0) << "a refused choice is no save";
  EXPECT_TRUE(logged("split_rule_changed action=save_blocked_unchosen editor=split service_id=101 count=1"));
}

// The saved entry is 101 and the new configuration has none, so the save differs from what is
// stored and also touches the running tunnel of the old entry.
TEST_F(LocationSplitSaveTest, ARunningTunnelOfTheOldEntryIsReconnectedThroughTheAttemptBeforeThePageCloses) {
  running("101");
  // The split is switched off for the service whose tunnel runs.
  open(R"({"entry_service_id":null,"others":"direct","rules":[]})", "101");
  save();
  EXPECT_EQ(puts, 1);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u) << "the old tunnel went";
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u) << "and came back with the stored split";
  EXPECT_EQ(MyVPN::state().activeServiceId, "101");
  ASSERT_TRUE(closed.isReady()) << "the page closed once the tunnel was connected";
  ASSERT_TRUE(closed.value());
  EXPECT_EQ(closed.value()->revision, 5);
  // The null entry of the configuration reads back as an empty string.
  EXPECT_EQ(closed.value()->entryServiceId, "");
  EXPECT_FALSE(pageShown());
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0) << "the attempt finished";
  EXPECT_TRUE(logged("location_split_saved"));
  EXPECT_TRUE(unhandled.empty());
}

// The saved entry is empty here, as is the configuration's, so nothing differs and the PUT is
// skipped. Service 101 runs but is neither the old nor the new entry. The application presets are
// still saved and the page still closes with its configuration.
TEST_F(LocationSplitSaveTest, AnUnchangedSaveCallsNothingAndLeavesATunnelOfAnotherServiceAlone) {
  running("101");
  open(R"({"entry_service_id":null,"others":"direct","rules":[]})", "");
  save();
  EXPECT_EQ(puts, 0);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u) << "a tunnel of neither entry is left alone";
  ASSERT_TRUE(closed.isReady() && closed.value());
  EXPECT_FALSE(logged("location_split_saved"));
  EXPECT_TRUE(logged("split_rule_changed action=apps_saved"));
}

TEST_F(LocationSplitSaveTest, TheAttemptsBoundEndsASaveWhoseBackendDoesNotAnswer) {
  // Chosen between the two bounds: longer than the attempt's 65 s, shorter than the request's own
  // 90 s, so that only the attempt can end this save before the reply.
  putDelay = 80s;
  open(R"({"entry_service_id":"101","others":"103","rules":[]})", "");
  const time::MonoTime start = clock().now();
  save();
  EXPECT_GE(clock().now() - start, 65s);
  EXPECT_LT(clock().now() - start, 80s) << "ended by the attempt, not by the reply";
  EXPECT_TRUE(pageShown());
  EXPECT_FALSE(page().saving);
  EXPECT_EQ(page().errorKey, "request_timeout_please_try_again");
  EXPECT_FALSE(closed.isReady());
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

TEST_F(LocationSplitSaveTest, AFailedReconnectHandsOverToTheRestartWhichClosesThePageOnceTheTunnelIsBack) {
  running("101");
  // Scripted after running(), whose own connect must succeed. The three errors use up the
  // reconnect's tries, and the fourth connect falls back to the runner's default reply, which
  // succeeds.
  runner.vpn.script("wireguardConnect", {Reply::error("START_FAILED", "no"), Reply::error("START_FAILED", "no"),
                                         Reply::error("START_FAILED", "no")});
  open(R"({"entry_service_id":null,"others":"direct","rules":[]})", "101");
  save();
  EXPECT_EQ(puts, 1);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 4u) << "three reconnect tries, then the restart's connect";
  EXPECT_TRUE(logged("split_rule_changed action=reconnect_fallback_ok editor=split service_id=101"));
  ASSERT_TRUE(closed.isReady() && closed.value());
  EXPECT_EQ(closed.value()->revision, 5);
  EXPECT_EQ(MyVPN::state().activeServiceId, "101");
}

TEST_F(LocationSplitSaveTest, ARestartThatFailsTwiceLeavesTheReconnectButton) {
  running("101");
  // A changed default, unlike a script, does not run out, so the restart's connects fail as well.
  // It is set after running() so that the first tunnel can still come up.
  runner.vpn.setDefault("wireguardConnect", Reply::error("START_FAILED", "no"));
  open(R"({"entry_service_id":null,"others":"direct","rules":[]})", "101");
  // The reconnect tries and both restarts add up in virtual time, so this save gets more than the
  // usual five minutes.
  save(10min);
  EXPECT_TRUE(pageShown());
  EXPECT_EQ(page().errorKey, "location_split_reconnect_failed");
  EXPECT_EQ(page().reconnectServiceId, "101") << "kept for the reconnect button";
  EXPECT_FALSE(page().reconnecting);
  EXPECT_TRUE(logged("split_rule_changed action=reconnect_fallback_failed editor=split service_id=101"));
  EXPECT_FALSE(closed.isReady());
}

// Two values are checked for each refusal: the recorded key, which carries the error code or,
// without one, the HTTP status (500 gives "location_split_rejected_500"), and the translated text
// the user sees.
TEST_F(LocationSplitSaveTest, BackendRefusalsShowTheirTextsAndRecordTheirKeys) {
  struct Case {
    const char* name;
    int status;
    json::Json body;
    std::string key;
    // Empty means the protected-target text is expected, with the domain as its argument:
    // "Blocked: korvelvpn.test " yields "korvelvpn.test", cut after ": " and without the trailing
    // space. "no domain" has no ": " and gets the general text.
    std::string text;
  } cases[] = {
      {"a known code", 409, {{"status", "error"}, {"error_code", "split_conflict"}, {"message", "x"}},
       "location_split_rejected_split_conflict", "location_split_err_conflict"},
      {"no code: the status", 500, {{"status", "error"}, {"message", "boom"}}, "location_split_rejected_500",
       "location_split_save_failed"},
      {"a protected domain", 422,
       {{"status", "error"}, {"error_code", "split_block_protected"}, {"message", "Blocked: korvelvpn.test "}},
       "location_split_rejected_split_block_protected", ""},
      {"protected without a domain", 422,
       {{"status", "error"}, {"error_code", "split_block_protected"}, {"message", "no domain"}},
       "location_split_rejected_split_block_protected", "location_split_save_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew in each pass, since answer() clears it once used.
    refusal = std::make_pair(c.status, c.body);
    open(R"({"entry_service_id":"101","others":"103","rules":[]})", "");
    save();
    EXPECT_EQ(page().errorKey, c.key);
    if (c.text.empty()) {
      EXPECT_EQ(page().error, screen.texts()->tr("location_split_block_protected",
                                                 toolkit::l10n::Args::positional({"korvelvpn.test"})));
    } else {
      EXPECT_EQ(page().error, page().text(c.text));
    }
    EXPECT_TRUE(pageShown());
  }
}

// All three checks record the same general key, and only the shown text tells them apart. As puts
// is never reset, the zero in each pass covers the earlier cases too.
TEST_F(LocationSplitSaveTest, LocalChecksRefuseBadTargetsProtectedBlocksAndUnavailableDestinationsBeforeAnyCall) {
  struct Case {
    const char* name;
    std::string config;
    std::string text;
    // The default serves the block case; the invalid target overrides it, and the unavailable
    // destination does not use it.
    std::string key = "location_split_block_protected";
  } cases[] = {
      {"a preset target that is no domain, address or network",
       R"({"entry_service_id":"101","others":"103","presets":[{"id":"custom:1","name":"x","domains":["shop.example","http://x/y"]}],
           "rules":[{"preset_id":"custom:1","destination":"direct"}]})",
       "http://x/y", "location_split_invalid_line"},
      {"a block rule on an own subdomain",
       R"({"entry_service_id":"101","others":"103","presets":[{"id":"custom:1","name":"x","domains":["www.korvelvpn.test"]}],
           "rules":[{"preset_id":"custom:1","destination":"block"}]})",
       "www.korvelvpn.test"},
      {"a rule through a service the account does not have",
       R"({"entry_service_id":"101","others":"103","rules":[{"preset_id":"streaming","destination":"999"}]})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.config, "101");
    save();
    EXPECT_EQ(puts, 0);
    EXPECT_EQ(page().errorKey, "location_split_save_failed");
    EXPECT_EQ(page().error, c.text.empty()
                                ? page().text("location_split_unavailable")
                                : screen.texts()->tr(c.key, toolkit::l10n::Args::positional({c.text})));
  }
}

TEST_F(LocationSplitSaveTest, ASaveWhosePageWasClosedLeavesTheBackendCallToFinishAndShowsNothing) {
  // Keeps the reply outstanding while the page is popped after the first 100 ms.
  putDelay = 3s;
  open(R"({"entry_service_id":"101","others":"103","rules":[]})", "");
  toolkit::async::Task<void> saving = saveLocationSplit(page());
  screen.tester().pump(100ms);
  screen.tester().state<ui::NavigatorState>(find::byType<ui::Navigator>()).pop();
  screen.tester().pumpAndSettle();
  toolkit::async::Future<void> done = saving.future();
  // The page is gone, so save() with its page lookup can't be used; the executor is advanced
  // directly until the task ends.
  executor().advanceUntil([&] { return done.isReady(); }, 2min);
  ASSERT_TRUE(done.isReady());
  EXPECT_EQ(puts, 1) << "the call went out and finished";
  ASSERT_TRUE(closed.isReady());
  // The future is ready but its optional is empty: the pop completed it, and the late reply did
  // not turn it into a saved configuration.
  EXPECT_FALSE(closed.value()) << "left without a result";
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app
