// Switching between saved accounts against the fake runner: the tunnel stops first, the
// saved tokens are adopted under a new attempt, and the saved accounts outlive a restart.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/saved_accounts/account_switch_errors.h"
#include "app/services/saved_accounts/switch_timing.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using json::Json;
using Reply = korvel::testing::fakes::Reply;
using toolkit::async::Future;
using Accounts = std::vector<std::map<std::string, std::string>>;

std::string jwt(const Json& claims) {
  const std::string body = claims.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}
std::string token(const std::string& owner, const std::string& tag = "") {
  return jwt(Json{{"client_id", owner}, {"email", owner + "@mail.test"}, {"t", tag}});
}

class AccountSwitchTest : public testing::ControllerTest {
 protected:
  AccountSwitchTest() {
    // Whatever the switch asks the API goes to a scripted transport on virtual time
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, api));
    // (a tunnel up for a while polls the backend, which has nothing for it).
    api->setHandler([](const toolkit::http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, {{"status", "success"}});
      return toolkit::http::FakeReply::json(503, Json::object());
    });
    install();
    MyAPI::afterAccountSwitchHook = [this] {
      calls.push_back("pushes for " + MyAPI::_accessTokenOwner(MyAPI::accessToken));
      return toolkit::async::makeReadyFuture();
    };
    signIn(token("u1", "a"), "r1");
    saved["u2"] = Json{{"email", "two@mail.test"}, {"access", token("u2", "b")}, {"refresh", "r2"}};
    storage->seed(std::string(SessionStore::kSavedAccountSessions), saved.dump());
  }
  ~AccountSwitchTest() override {
    executor.runUntilIdle();
    MyAPI::hooks().session = nullptr;
    ApiEndpoint::setContext({});
  }

  // A session store over the storage and files, as a start of the app makes it.
  void install() {
    store = std::make_unique<SessionStore>(SessionStore::Options{
        .storage = storage, .files = files, .folder = [] { return std::string("/support"); }});
    MyAPI::hooks().session = store.get();
    MyAPI::hooks().clock = &clock;
    MyAPI::hooks().forgetDraxoIdentity = [this] {
      calls.push_back("forget Draxo of " + MyAPI::_accessTokenOwner(MyAPI::accessToken));
      return toolkit::async::makeReadyFuture();
    };
  }
  void signIn(const std::string& access, std::optional<std::string> refresh) {
    MyAPI::_adoptTokens(access, refresh);
    storage->seed("access_token", access);
    if (refresh) storage->seed("refresh_token", *refresh);
  }
  void connectWireGuard(const std::string& id) {
    ASSERT_TRUE(await(MyVPN::connectService(wireGuardService(id), VPNProtocolType::wireguard)));
    executor.runUntilIdle();
  }
  Json storedSaved() const {
    return json::parse(storage->stored(std::string(SessionStore::kSavedAccountSessions)).value_or("{}")).value();
  }
  // Runs the work and gives the type name of its failure ("" when it succeeded).
  std::string failureOf(toolkit::async::Future<void> work) {
    settle(work);
    return work.error() ? toolkit::async::describe(work.error()) : std::string();
  }

  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
  std::unique_ptr<SessionStore> store;
  Json saved = Json::object();
  std::vector<std::string> calls;
  SwitchTiming timing{clock};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(executor);
};

TEST_F(AccountSwitchTest, ASwitchWithALiveTunnelStopsItFirstAndThenTakesTheSavedAccount) {
  connectWireGuard("s1");
  ASSERT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
  runner.vpn.clearCalls();

  ASSERT_EQ(failureOf(MyAPI::disconnectForAccountSwitch(timing.recorder())), "");
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::disconnected);
  EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), "u1") << "stopping the tunnel changes no account";

  const int revision = MyAPI::accountRevision().value();
  ASSERT_EQ(failureOf(MyAPI::selectSavedAccount("u2", timing.recorder())), "");
  EXPECT_EQ(MyAPI::accessToken, token("u2", "b"));
  EXPECT_EQ(MyAPI::currentRefreshToken, "r2");
  EXPECT_GT(MyAPI::accountRevision().value(), revision);
  EXPECT_EQ(storage->stored("access_token"), token("u2", "b"));
  executor.runUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"forget Draxo of u1", "pushes for u2"}));

  std::vector<std::string> labels;
  for (const std::string& step : timing.steps()) labels.push_back(step.substr(0, step.find(':')));
  EXPECT_EQ(labels, (std::vector<std::string>{"vpn_status", "vpn_stop", "telemetry", "remember", "read_sessions",
                                              "draxo_identity", "tokens"}));
  // The outgoing account stays saved with its newest tokens, to switch back to.
  const Json after = storedSaved();
  ASSERT_TRUE(after.contains("u1")) << after.dump();
  EXPECT_EQ(after["u1"], (Json{{"email", "u1@mail.test"}, {"access", token("u1", "a")}, {"refresh", "r1"}}));
}

TEST_F(AccountSwitchTest, AStoppedTunnelIsNotStoppedAgainOnlyItsRestoreIsDropped) {
  ASSERT_EQ(failureOf(MyAPI::disconnectForAccountSwitch(timing.recorder())), "");
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  ASSERT_EQ(timing.steps().size(), 2u);
  EXPECT_EQ(timing.steps()[1].substr(0, timing.steps()[1].find(':')), "vpn_auto_restore_drop");
}

TEST_F(AccountSwitchTest, ASlowStatusLeadsToAStopAndAStopThatFailsHoldsTheSwitch) {
  struct Case {
    const char* name;
    Reply disconnect;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"stops", Reply::value(true), ""},
      {"takes 21 s", Reply::after(21s, Reply::value(true)), "AccountSwitchVpnStopException(timeout)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runner.vpn.clearScripts();
    connectWireGuard("s1");
    // The status answers only after 4 s: the tunnel is stopped anyway.
    runner.vpn.setDefault("wireguardStatus", Reply::after(4s, Reply::value("connected")));
    runner.vpn.setDefault("wireguardDisconnect", c.disconnect);
    runner.vpn.clearCalls();
    SwitchTiming steps(clock);
    const time::MonoTime started = clock.now();
    const std::string failure = failureOf(MyAPI::disconnectForAccountSwitch(steps.recorder()));
    EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
    ASSERT_FALSE(steps.steps().empty());
    EXPECT_EQ(steps.steps()[0], "vpn_status:3000");
    if (!c.failure.empty()) {
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
      EXPECT_GE(clock.now() - started, MyAPI::accountSwitchStatusTimeout + MyAPI::accountSwitchStopTimeout);
      EXPECT_EQ(steps.steps().size(), 1u) << "a failed stop records no stop";
    }
    runner.vpn.clearScripts();
    executor.advance(30s);
    (void)await(MyVPN::disconnect({}));
  }
}

TEST_F(AccountSwitchTest, SavedEntriesWithoutUsableTokensAskToSignInAgain) {
  saved["u3"] = Json{{"email", "x"}, {"access", nullptr}, {"refresh", nullptr}};
  saved["u4"] = "not an object";
  storage->seed(std::string(SessionStore::kSavedAccountSessions), saved.dump());
  for (const char* id : {"nobody", "u3", "u4"}) {
    const std::string failure = failureOf(MyAPI::selectSavedAccount(id));
    EXPECT_EQ(failure, "FormatException: Sign in again") << id;
    EXPECT_EQ(MyAPI::accessToken, token("u1", "a")) << "the previous account stays signed in";
  }
}

TEST_F(AccountSwitchTest, ASavedAccountWithoutRefreshTokenSignsInWithItsAccessTokenAlone) {
  saved["u2"]["refresh"] = nullptr;
  storage->seed(std::string(SessionStore::kSavedAccountSessions), saved.dump());
  ASSERT_EQ(failureOf(MyAPI::selectSavedAccount("u2")), "");
  EXPECT_EQ(MyAPI::accessToken, token("u2", "b"));
  EXPECT_FALSE(MyAPI::currentRefreshToken);
}

TEST_F(AccountSwitchTest, TheListMarksTheCurrentAccountAndOutlivesARestart) {
  // A token without an e-mail claim is saved under its client id.
  signIn(jwt(Json{{"client_id", "u5"}}), std::nullopt);
  EXPECT_EQ(await(MyAPI::savedAccounts()), (Accounts{{{"id", "u2"}, {"email", "two@mail.test"}, {"current", "false"}},
                                                     {{"id", "u5"}, {"email", "u5"}, {"current", "true"}}}));
  // The next start: a new client and store over the same storage, nobody signed in yet.
  MyAPI::reset();
  install();
  EXPECT_EQ(await(MyAPI::savedAccounts()), (Accounts{{{"id", "u2"}, {"email", "two@mail.test"}, {"current", "false"}},
                                                     {{"id", "u5"}, {"email", "u5"}, {"current", "false"}}}));
  ASSERT_EQ(failureOf(MyAPI::selectSavedAccount("u5")), "");
  EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), "u5");
}

TEST_F(AccountSwitchTest, AnAdditionalAccountThatIsCancelledReturnsToThePreviousOne) {
  ASSERT_EQ(failureOf(MyAPI::disconnectForAccountSwitch()), "");
  ASSERT_EQ(failureOf(MyAPI::prepareAdditionalAccount()), "");
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_FALSE(storage->stored("access_token"));
  // The sign-in screen is closed without a sign-in: back to the account that was current.
  const std::size_t before = calls.size();
  ASSERT_EQ(failureOf(MyAPI::afterAdditionalAccount()), "");
  EXPECT_EQ(calls.size(), before) << "nothing to re-register while signed out";
  ASSERT_EQ(failureOf(MyAPI::selectSavedAccount("u1")), "");
  EXPECT_EQ(MyAPI::accessToken, token("u1", "a"));
  EXPECT_EQ(calls.back(), "pushes for u1");
  const Accounts list = await(MyAPI::savedAccounts());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].at("id"), "u1");
  EXPECT_EQ(list[1].at("current"), "true");
}

TEST_F(AccountSwitchTest, ALaterSwitchSupersedesOneStillRunning) {
  saved["u3"] = Json{{"email", "three@mail.test"}, {"access", token("u3", "c")}, {"refresh", "r3"}};
  storage->seed(std::string(SessionStore::kSavedAccountSessions), saved.dump());
  Future<void> first = MyAPI::selectSavedAccount("u3");
  Future<void> second = MyAPI::selectSavedAccount("u2");
  settle(first);
  settle(second);
  EXPECT_FALSE(first.error());
  EXPECT_FALSE(second.error());
  EXPECT_EQ(MyAPI::accessToken, token("u2", "b")) << "only the latest switch changes the account";
  EXPECT_EQ(storage->stored("access_token"), token("u2", "b"));
}

}  // namespace
}  // namespace korvel::app
