// The free page's operations on virtual time, through the real drivers against the fake
// runner and a scripted backend: saving the free configuration, the connect that replaces a
// running tunnel under the switch hold, its ways out, the release of the free session and
// the deletion of the configuration.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/split_exits/local_split_storage.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/free/tests/free_backend_script.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/utils/memory_file_system.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using korvel::testing::fakes::FakeDraxoChannel;
using testing::FreeBackendScript;
using testing::js;
using testing::kSessionA;
using T = VPNProtocolType;
using Reply = korvel::testing::fakes::Reply;

// Drives the free connection from the outside: a test starts a connect, save, release or delete,
// lets the executor carry it on, then compares three records. These are the requests that reached
// the backend, the calls that reached the fake runner, and the state in MyVPN. To look at a moment
// halfway, a test scripts a delayed reply or one that is held until the test releases it. The
// services under test are reached through static calls and keep their state between tests, so the
// fixture configures them on the way in and resets them on the way out.
const std::string kBase = "https://api.korvelvpn.test/api";
// The trailing slash matters: cutting this prefix off a URL leaves the bare action, so
// ".../free-vpn/config?base_revision=rev-1" becomes "config?base_revision=rev-1".
const std::string kFreeBase = kBase + "/free-vpn/";
const FreeDomesticPolicy kGermany{.version = "de-1", .countryCode = "DE", .directDomains = {"bund.de"}};
// A free service is named after its allocated session, which is how a test can tell that the
// active service belongs to the session the backend handed out.
const std::string kFreeId = std::string("free:") + kSessionA;

// The base class supplies the executor, the clock and the runner, and is built first, so the
// members below can be initialised from them.
class FreeConnectTest : public testing::ControllerTest {
 protected:
  // By the time this body runs the members below exist, so the services can be handed the same
  // storage, files and clock that the tests look at. Services are configured before the sign-in,
  // and the sign-in uses "owner-1", the owner that per-owner preference keys in the tests must
  // name.
  FreeConnectTest() {
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    ServiceConfigurationCache::instance().configure({.memoryOnly = true});
    FreeVpnConnection::reset();
    OfflineFirstPolicy::restoreDefaults();
    CacheSealer::configure({.storage = storage, .files = files, .workers = nullptr, .memoryOnly = false});
    DraxoIdentityStore::configure({.storage = storage});
    FreeVpnConnection::configure({.files = files, .folder = [] { return std::string("/support"); }, .memoryOnly = false});
    backend.clock = &clock;
    signIn("owner-1");
    // Only URLs under the free base reach the backend script. Other requests get a 404 with an
    // empty object, so they neither hang nor show up in freeCalls().
    fake->setHandler([this](const http::FakeRequest& request) {
      if (request.url.starts_with(kFreeBase)) return backend.answer(request);
      return http::FakeReply::json(404, json::Json::object());
    });
  }
  // Pending work is run out first, while the fakes are still configured; resetting the services
  // before that would let a late continuation run against empty settings. The members are still
  // alive here, since they are destroyed after this body. Anything collected in unhandled fails
  // the test, even if its own checks passed.
  ~FreeConnectTest() override {
    executor.runUntilIdle();
    ServiceConfigurationCache::instance().configure({});
    FreeVpnConnection::reset();
    FreeVpnConnection::configure({});
    DraxoIdentityStore::configure({});
    CacheSealer::configure({});
    ApiEndpoint::setContext({});
    EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
  }

  // The free-VPN calls so far, as "METHOD action[?query]".
  std::vector<std::string> freeCalls() const {
    std::vector<std::string> out;
    for (const auto& r : fake->requests()) {
      if (r.url.starts_with(kFreeBase)) out.push_back(r.method + " " + r.url.substr(kFreeBase.size()));
    }
    return out;
  }
  // The action is matched as a prefix, so "config" also finds "config?base_revision=rev-1". Bodies
  // come back in request order, which is why tests can index the first one.
  std::vector<json::Json> bodiesOf(const std::string& method, const std::string& action) const {
    std::vector<json::Json> out;
    for (const auto& r : fake->requests()) {
      if (r.method == method && r.url.starts_with(kFreeBase + action)) out.push_back(json::parse(r.body).value());
    }
    return out;
  }

  // Waits for the result, so it suits tests that look at the end state. Tests that need to act in
  // the middle call connectDetailed themselves and keep the pending future. The default options
  // save the configuration first.
  FreeConnectOutcome connect(std::vector<std::int64_t> cityIds = {21}, FreeConnectOptions options = {}) {
    return await(FreeVpnConnection::connectDetailed(std::move(cityIds), kGermany, {}, options));
  }
  // Passes the scope as it is at the time of the call and a check that keeps saying the caller is
  // still interested. Tests of a caller that moved on pass their own check instead.
  bool save(std::vector<std::int64_t> cityIds, std::vector<json::Json> rules = {}) {
    return await(FreeVpnConnection::saveConfiguration(std::move(cityIds), kGermany, std::move(rules),
                                                      testing::captureScopeForTest(), [] { return true; }));
  }
  // A paid WireGuard tunnel up.
  void connectPaid(const std::string& id = "svc-paid") {
    // A failed ASSERT returns from this helper only, so the calling test would carry on without
    // its paid tunnel.
    ASSERT_TRUE(await(MyVPN::connectService(wireGuardService(id), T::wireguard, std::nullopt, true)));
    ASSERT_EQ(MyVPN::state().activeServiceId, id);
  }

  // Kept as members so that a test can read or script the same objects the services were
  // configured with.
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  FreeBackendScript backend;
};

// The full path with nothing running: save the cities, read the status, allocate a session, then
// start the tunnel through the draxo channel. The order of the three requests is part of the
// check.
TEST_F(FreeConnectTest, SavesAllocatesAndConnectsTheFreeServiceWithDraxo) {
  const FreeConnectOutcome got = connect();
  ASSERT_TRUE(got.connected) << (got.error ? got.error->reason : "no error") << " " << got.detail.value_or("");
  EXPECT_FALSE(got.error);
  EXPECT_EQ(freeCalls(), (std::vector<std::string>{"PUT config", "GET status", "POST session"}));
  // The absence of rules is sent as an empty list, not left out, and the country comes from the
  // policy passed to connect.
  EXPECT_EQ(bodiesOf("PUT", "config")[0], js(R"({"city_ids":[21],"domestic_country_code":"DE","split_rules":[]})"));
  EXPECT_EQ(MyVPN::state().activeServiceId, kFreeId);
  EXPECT_EQ(runner.draxo.callCount("connect"), 1u);
  EXPECT_EQ(runner.hold.callCount("arm"), 0u) << "nothing ran, nothing to hold";
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0) << "the apply attempt is finished";
  EXPECT_FALSE(FreeVpnConnection::busy());
  // The free page adopts what the backend saved.
  const auto saved = FreeVpnConnection::takeLastSaved();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->first, std::vector<std::int64_t>{21});
  // The PUT carried no base revision, so this value is one the client learned from the backend.
  EXPECT_EQ(saved->second, "rev-2");
  EXPECT_FALSE(FreeVpnConnection::takeLastSaved()) << "taken once";

  // Without persist nothing is saved.
  ASSERT_TRUE(await(MyVPN::disconnect()));
  // Disconnecting first makes this a fresh connect again. The count of one below is the PUT of the
  // first connect; this one added none.
  EXPECT_TRUE(connect({21}, {.persist = false}).connected);
  EXPECT_EQ(bodiesOf("PUT", "config").size(), 1u);
}

TEST_F(FreeConnectTest, InvalidCitiesAreRefusedBeforeAnyRequest) {
  // One row per rule: no city, zero, a duplicate, a negative number, and more than two cities.
  const std::vector<std::vector<std::int64_t>> invalid = {{}, {0}, {4, 4}, {-3}, {1, 2, 3}};
  for (const auto& ids : invalid) {
    SCOPED_TRACE(::testing::PrintToString(ids));
    const FreeConnectOutcome got = connect(ids);
    EXPECT_FALSE(got.connected);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->reason, "free_validation");
  }
  EXPECT_TRUE(freeCalls().empty());

  // Signed out: it gives way; a token without owner claim cannot hold a free session.
  signOut();
  // Not connected and without an error means the attempt gave way, and the page has nothing to
  // report. The ownerless token below does produce an error, so the two cases must stay
  // distinguishable.
  const FreeConnectOutcome signedOut = connect();
  EXPECT_FALSE(signedOut.connected);
  EXPECT_FALSE(signedOut.error);
  // The token is written directly instead of through signIn, so the account revision is raised by
  // hand.
  MyAPI::accessToken = "h.e30.s";
  MyAPI::accountRevision().raise();
  const FreeConnectOutcome ownerless = connect();
  ASSERT_TRUE(ownerless.error);
  EXPECT_EQ(ownerless.error->reason, "free_sign_in_required");
  EXPECT_TRUE(freeCalls().empty());
}

TEST_F(FreeConnectTest, OneConnectOrReleaseAtATime) {
  // The reply is due two virtual seconds later. Running until idle does not pass that time, so the
  // first connect is still waiting for its save when the others are tried.
  backend.scripted["PUT config"] = {FreeBackendScript::success(js(R"({"city_ids":[21],"config_revision":"rev-5"})")).after(2s)};
  const auto first = FreeVpnConnection::connectDetailed({21}, kGermany, {});
  executor.runUntilIdle();
  ASSERT_TRUE(FreeVpnConnection::busy());

  // Asks for another city on purpose: the second call is turned away because one is in progress,
  // not because it is a repeat. It is neither queued nor reported as an error, and release shares
  // the same guard.
  const auto second = FreeVpnConnection::connectDetailed({22}, kGermany, {});
  ASSERT_TRUE(second.isReady()) << "answers at once";
  EXPECT_FALSE(second.value().connected);
  EXPECT_FALSE(second.value().error);
  const auto release = FreeVpnConnection::release();
  ASSERT_TRUE(release.isReady());
  EXPECT_FALSE(release.value());

  EXPECT_TRUE(await(first).connected);
  // The first connect runs to its end undisturbed, and the refused calls left no request behind.
  EXPECT_EQ(freeCalls(), (std::vector<std::string>{"PUT config", "GET status", "POST session"}));
  EXPECT_FALSE(FreeVpnConnection::busy());
}

TEST_F(FreeConnectTest, ASaveNamesItsBaseRevisionAndForgetsWhatChangedElsewhere) {
  // The page's revision goes with the next save only.
  FreeVpnConnection::setPendingBaseRevision(std::string("rev-1"));
  ASSERT_TRUE(save({21}));
  EXPECT_FALSE(FreeVpnConnection::pendingBaseRevision());
  // No pending revision is set here, yet this save names rev-2: it builds on the revision that the
  // save before it produced.
  ASSERT_TRUE(save({3, 21}));
  EXPECT_EQ(freeCalls(), (std::vector<std::string>{"PUT config?base_revision=rev-1", "PUT config?base_revision=rev-2"}));
  EXPECT_EQ(backend.config["city_ids"], js("[3,21]"));

  // Refused as changed elsewhere: nothing saved to adopt.
  FreeVpnConnection::setPendingBaseRevision(std::string("rev-stale"));
  EXPECT_FALSE(save({22}));
  // The two earlier saves succeeded and nobody took their result, but the refused save leaves none
  // of it behind for the page to adopt by mistake.
  EXPECT_FALSE(FreeVpnConnection::takeLastSaved());
  const FreeConnectOutcome got = [&] {
    // Set again because a pending revision serves a single save, and the refused one above has
    // used it.
    FreeVpnConnection::setPendingBaseRevision(std::string("rev-stale"));
    return connect({22});
  }();
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->reason, "free_config_changed");
  EXPECT_EQ(bodiesOf("POST", "session").size(), 0u) << "no allocation after a refused save";

  // A caller that moved on gets no save.
  EXPECT_FALSE(await(FreeVpnConnection::saveConfiguration({21}, kGermany, {}, testing::captureScopeForTest(),
                                                          [] { return false; })));
}

// With the preference on, a save succeeds without any request, and the rules are written to local
// preferences instead.
TEST_F(FreeConnectTest, WithSplitTunnellingPerDeviceOnlyTheRulesStayOnTheDevice) {
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  // The key ends in the owner's name, so the setting belongs to one account on the device. It has
  // to match the owner signed in by the fixture.
  ASSERT_TRUE(await(prefs->setBool(std::string(LocalSplitKeys::perDeviceOnly) + ":owner-1", true)));
  const std::vector<json::Json> rules = {js(R"({"type":"domain","value":"bank.de","action":"direct"})")};
  EXPECT_TRUE(save({21}, rules));
  EXPECT_TRUE(freeCalls().empty()) << "no PUT";
  EXPECT_EQ(readLocalFreeSplitRules(*prefs, "owner-1"), rules);
}

// A server policy is accepted if it is an object with a rules version and does not name a
// different country. An empty domain list is fine.
TEST_F(FreeConnectTest, TheServerPolicyOfASaveReply) {
  struct Case {
    std::string name;
    std::string data;
    bool present;
  };
  const std::vector<Case> cases = {
      {"own_country", R"({"domestic_profile":{"country_code":"DE","rules_version":"de-2","domains":["a.de"]}})", true},
      {"no_country_named", R"({"domestic_profile":{"rules_version":"de-2","domains":[]}})", true},
      {"another_country", R"({"domestic_profile":{"country_code":"RU","rules_version":"ru-1","domains":[]}})", false},
      {"no_version", R"({"domestic_profile":{"country_code":"DE","domains":[]}})", false},
      {"not_an_object", R"({"domestic_profile":"DE"})", false},
      {"absent", R"({})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<FreeDomesticPolicy> policy = FreeVpnConnection::serverDomesticPolicy(js(c.data), "DE");
    EXPECT_EQ(policy.has_value(), c.present);
    if (policy) {
      // In the "no_country_named" row the reply has no country, so DE can only come from the
      // requested country passed as the second argument.
      EXPECT_EQ(policy->countryCode, "DE");
    }
  }
}

// Both the stop of the old tunnel and the start of the new one are held open, so the hold can be
// checked at each point where traffic would otherwise have no tunnel.
TEST_F(FreeConnectTest, ARunningPaidTunnelIsStoppedOnlyUnderTheSwitchHold) {
  connectPaid();
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});
  runner.draxo.script("connect", {Reply::hold()});
  const auto connecting = FreeVpnConnection::connectDetailed({21}, kGermany, {});

  // Thirty virtual seconds is a limit, not a wait: it stops as soon as the call is held. The
  // ASSERT after it tells a reached call from an expired limit, and must come before the held
  // reply is used.
  executor.advanceUntil([&] { return runner.vpn.nextHeld("wireguardDisconnect").has_value(); }, 30s);
  ASSERT_TRUE(runner.vpn.nextHeld("wireguardDisconnect"));
  EXPECT_TRUE(runner.hold.armed()) << "armed before the stop reached the engine";
  EXPECT_EQ(runner.hold.callCount("arm"), 1u);
  runner.vpn.nextHeld("wireguardDisconnect")->release();

  executor.advanceUntil([&] { return runner.draxo.nextHeld("connect").has_value(); }, 30s);
  ASSERT_TRUE(runner.draxo.nextHeld("connect"));
  EXPECT_TRUE(runner.hold.armed()) << "still held while the free tunnel comes up";
  EXPECT_TRUE(runner.hold.releases().empty());
  // Taken while the new tunnel is still starting. Together with the empty release list above, it
  // shows that the hold outlasted the start.
  const time::MonoTime started = executor.now();
  runner.draxo.nextHeld("connect")->release();

  const FreeConnectOutcome got = await(connecting);
  ASSERT_TRUE(got.connected) << (got.error ? got.error->reason : "no error");
  EXPECT_EQ(MyVPN::state().activeServiceId, kFreeId);
  EXPECT_FALSE(runner.hold.armed()) << "released once the new tunnel is up";
  ASSERT_EQ(runner.hold.releases().size(), 1u);
  EXPECT_EQ(runner.hold.releases()[0].reason, "released by the app");
  EXPECT_GE(runner.hold.releases()[0].at, started);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
}

// The allocation reply takes five seconds, which leaves a window: after one second the user
// connects another service. The free connect must then leave that tunnel alone, so it neither arms
// the hold nor starts draxo.
TEST_F(FreeConnectTest, AUserConnectInBetweenWinsAndItsTunnelStays) {
  connectPaid();
  backend.scripted["POST session"] = {http::FakeReply::json(503, json::Json::object()).after(5s)};
  const auto connecting = FreeVpnConnection::connectDetailed({21}, kGermany, {});
  executor.advance(1s);
  connectPaid("svc-other");

  const FreeConnectOutcome got = await(connecting);
  EXPECT_FALSE(got.connected);
  EXPECT_FALSE(got.error) << "it gave way, it did not fail";
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-other");
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  EXPECT_FALSE(FreeVpnConnection::busy());
}

// Here the takeover comes later than in the previous test: the free connect has already asked for
// the hold, so giving way must not leave the hold armed for good.
TEST_F(FreeConnectTest, AUserConnectWhileTheHoldIsArmedLeavesNoGap) {
  connectPaid();
  runner.hold.script("arm", {Reply::hold()});
  const auto connecting = FreeVpnConnection::connectDetailed({21}, kGermany, {});
  executor.advanceUntil([&] { return runner.hold.nextHeld("arm").has_value(); }, 30s);
  ASSERT_TRUE(runner.hold.nextHeld("arm"));
  // The user's own connect takes the intent while the free connect waits for its hold.
  const auto other = MyVPN::connectService(wireGuardService("svc-other"), T::wireguard, std::nullopt, true);
  // The arm reply is let go after the user's connect was issued, so the free connect learns of its
  // hold when the intent is no longer its own.
  runner.hold.nextHeld("arm")->release();

  const FreeConnectOutcome got = await(connecting);
  EXPECT_FALSE(got.connected);
  EXPECT_FALSE(got.error);
  EXPECT_TRUE(await(other));
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-other");
  EXPECT_EQ(runner.draxo.callCount("connect"), 0u);
  // The hold that was armed is not dropped on the floor: it ends once a tunnel is up.
  executor.advanceUntil([&] { return !runner.hold.armed(); }, 30s);
  EXPECT_FALSE(runner.hold.armed());
  ASSERT_FALSE(runner.hold.releases().empty());
  // The last release is the one checked, as this path does not pin down how many there are.
  EXPECT_EQ(runner.hold.releases().back().reason, "released by the app");
}

// The reason stays general while the detail is the one recorded for the attempt in MyVPN.
// Asserting that the recorded detail exists keeps the comparison from passing on two empty values.
TEST_F(FreeConnectTest, AFailedStartIsUnconfirmedWithTheAttemptsDetail) {
  runner.draxo.startOutcome = {FakeDraxoChannel::StartEnd::failed, "DRAXO_START_TIMEOUT", "carrier failure: timeout"};
  const FreeConnectOutcome got = connect();
  EXPECT_FALSE(got.connected);
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->reason, "free_connect_unconfirmed");
  ASSERT_TRUE(MyVPN::state().lastConnectResult);
  ASSERT_TRUE(MyVPN::state().lastConnectResult->detail);
  EXPECT_EQ(got.detail, MyVPN::state().lastConnectResult->detail);
  EXPECT_FALSE(got.detail->empty());
  EXPECT_FALSE(FreeVpnConnection::busy());
}

TEST_F(FreeConnectTest, ReleaseEndsOnlyAnAllocatedFreeSession) {
  EXPECT_FALSE(await(FreeVpnConnection::release())) << "nothing runs";
  // Has the free prefix but no session id after it, so the prefix alone must not be enough to send
  // a release.
  MyVPN::state().activeServiceId = "free:saved";
  EXPECT_FALSE(await(FreeVpnConnection::release())) << "names no session";
  MyVPN::state().activeServiceId.reset();
  connectPaid();
  EXPECT_FALSE(await(FreeVpnConnection::release())) << "not a free service";
  EXPECT_TRUE(freeCalls().empty());
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-paid");

  ASSERT_TRUE(connect().connected);
  // Drops the requests of the connect, so the list below holds what release sent and nothing else.
  fake->clearRequests();
  EXPECT_TRUE(await(FreeVpnConnection::release()));
  EXPECT_EQ(freeCalls(), std::vector<std::string>{"DELETE session"});
  // The backend is told which session to end, the same one that the active service was named
  // after.
  EXPECT_EQ(bodiesOf("DELETE", "session")[0], json::Json({{"session_id", kSessionA}}));
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 1u);
  EXPECT_FALSE(FreeVpnConnection::busy());
}

// The session goes before the configuration it was allocated from, and one call does both. The
// local snapshot of the saved configuration is cleared too, so the page cannot show what was
// deleted.
TEST_F(FreeConnectTest, DeletingTheConfigurationReleasesTheRunningSessionFirst) {
  ASSERT_TRUE(connect().connected);
  fake->clearRequests();
  EXPECT_TRUE(await(FreeVpnConnection::deleteConfiguration(testing::captureScopeForTest(), [] { return true; })));
  EXPECT_EQ(freeCalls(), (std::vector<std::string>{"DELETE session", "DELETE config"}));
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_TRUE(backend.config.empty());
  EXPECT_FALSE(FreeVpnConnection::recentSavedSnapshot());

  // A caller that moved on deletes nothing.
  fake->clearRequests();
  EXPECT_FALSE(await(FreeVpnConnection::deleteConfiguration(testing::captureScopeForTest(), [] { return false; })));
  EXPECT_TRUE(freeCalls().empty());
}

}  // namespace
}  // namespace korvel::app
