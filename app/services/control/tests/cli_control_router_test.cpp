#include "app/services/control/cli_control_router.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/control/cli_error.h"
#include "app/services/control/tests/fake_cli_backend.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using testing::FakeCliBackend;

class CliControlRouterTest : public testing::AppLoopTest {
 protected:
  CliControlRouterTest() {
    router->open(1, [this](std::string line) { sent[1].push_back(std::move(line)); });
  }

  // Handles one line on the connection and gives the lines it sent meanwhile, without
  // their line feeds.
  std::vector<std::string> ask(const std::string& line, std::int64_t connection = 1) {
    const std::size_t before = sent[connection].size();
    settle(router->handleLine(connection, line));
    std::vector<std::string> out;
    for (std::size_t i = before; i < sent[connection].size(); ++i) {
      const std::string& raw = sent[connection][i];
      EXPECT_TRUE(!raw.empty() && raw.back() == '\n') << raw;
      out.push_back(raw.substr(0, raw.size() - 1));
    }
    return out;
  }
  std::string askOne(const std::string& line) {
    std::vector<std::string> lines = ask(line);
    EXPECT_EQ(lines.size(), 1u) << line;
    return lines.empty() ? std::string() : lines.front();
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<FakeCliBackend> backend = std::make_shared<FakeCliBackend>(executor);
  std::shared_ptr<CliControlRouter> router =
      std::make_shared<CliControlRouter>(backend, [] { return std::string("2.4.0+118"); });
  std::map<std::int64_t, std::vector<std::string>> sent;
};

TEST_F(CliControlRouterTest, VersionEchoesANumberIdAsTextInKeyOrder) {
  EXPECT_EQ(askOne(R"({"id":7,"method":"version"})"),
            R"({"id":"7","ok":true,"data":{"protocol":1,"daemon":"2.4.0+118","platform":"windows","privileged":true}})");
}

TEST_F(CliControlRouterTest, AReplyWithoutIdLeavesItOut) {
  EXPECT_EQ(askOne(R"({"method":"version"})"),
            R"({"ok":true,"data":{"protocol":1,"daemon":"2.4.0+118","platform":"windows","privileged":true}})");
}

TEST_F(CliControlRouterTest, LinesThatAreNotRequests) {
  for (const char* line : {"", "   ", "[1,2]", "{oops", "\xEF\xBF\xBD"}) {
    EXPECT_EQ(askOne(line), R"({"ok":false,"error":{"code":"bad_request","message":"request is not JSON"}})") << line;
  }
}

TEST_F(CliControlRouterTest, AnUnknownConnectionIsIgnored) {
  EXPECT_TRUE(ask(R"({"method":"version"})", 9).empty());
  EXPECT_TRUE(sent[9].empty());
}

struct CommandCase {
  const char* line;
  const char* reply;
  const char* call;
};

TEST_F(CliControlRouterTest, EveryCommandAnswersItsRecord) {
  const std::vector<CommandCase> cases = {
      {R"({"id":"a","method":"status"})", R"({"id":"a","ok":true,"data":{"state":"disconnected","signed_in":true}})",
       "status"},
      {R"({"id":"a","method":"auth.status"})",
       R"({"id":"a","ok":true,"data":{"signed_in":true,"email":"a@b.test","store":"the KorvelVPN app"}})", "account"},
      {R"({"id":"a","method":"services.list"})", R"({"id":"a","ok":true,"data":[{"id":"s1","name":"Berlin","current":true}]})",
       "services"},
      {R"({"id":"a","method":"services.refresh"})",
       R"({"id":"a","ok":true,"data":[{"id":"s1","name":"Berlin","current":true}]})", "services"},
      {R"({"id":"a","method":"protocols.list"})",
       R"({"id":"a","ok":true,"data":[{"name":"wireguard","title":"WireGuard","available":true}]})", "protocols"},
      {R"({"id":"a","method":"connect","params":{"service":"s1"}})",
       R"({"id":"a","ok":true,"data":{"state":"connecting","service":"s1","signed_in":false}})", "connect"},
      {R"({"id":"a","method":"disconnect"})", R"({"id":"a","ok":true,"data":{"disconnected":true}})", "disconnect"},
      {R"({"id":"a","method":"reconnect"})", R"({"id":"a","ok":true,"data":{"state":"connected","signed_in":false}})",
       "reconnect"},
      {R"({"id":"a","method":"devices.list"})",
       R"({"id":"a","ok":true,"data":[{"id":3,"current":true,"login_method":null,"platform":null,"app_version":null,"install":null,"device_name":null,"ip":null,"created_at":"","last_seen_at":""}]})",
       "devices"},
      {R"({"id":"a","method":"devices.revoke","params":{"id":12}})", R"({"id":"a","ok":true,"data":{"signed_out":true}})",
       "revokeDevice"},
      {R"({"id":"a","method":"devices.revoke-others"})", R"({"id":"a","ok":true,"data":{"revoked":2}})",
       "revokeOtherDevices"},
  };
  for (const CommandCase& c : cases) {
    backend->calls.clear();
    EXPECT_EQ(askOne(c.line), c.reply) << c.line;
    EXPECT_EQ(backend->calls, std::vector<std::string>{c.call}) << c.line;
  }
}

TEST_F(CliControlRouterTest, RefusedMethodsAnswerNotSupportedWhateverTheirParams) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"auth.login",
       "the KorvelVPN app holds its own account session and will not take one over the control channel; sign in from "
       "the app window instead"},
      {"auth.logout",
       "signing out is done in the app's settings, not from the control channel: it must not be possible to sign the "
       "app out from under the person using it"},
      {"profile.show",
       "a profile carries the VPN's private keys; the Windows app does not hand them out over the control channel. "
       "Ask the account directly with `korvelvpn list --json`"},
      {"routes.list",
       "the Windows app installs and removes the tunnel's routes inside its own native bridge and keeps no table the "
       "control channel can read"},
      {"routes.add",
       "routes cannot be changed while connected on Windows; the app's native bridge owns the routing table of a live "
       "tunnel"},
      {"routes.remove",
       "routes cannot be changed while connected on Windows; the app's native bridge owns the routing table of a live "
       "tunnel"},
      {"config.get",
       "the app keeps its settings in its own store, not in the CLI's configuration file; change them in the app's "
       "settings screen"},
      {"config.set",
       "the app keeps its settings in its own store, not in the CLI's configuration file; change them in the app's "
       "settings screen"},
      {"logs",
       "the app keeps no log the control channel can serve, and it never records what comes over this channel -- "
       "requests carry tokens and whole VPN profiles"},
  };
  for (const auto& [method, message] : cases) {
    json::Json expected = {{"id", "r"}, {"ok", false}, {"error", {{"code", "not_supported"}, {"message", message}}}};
    const std::string line = std::string(R"({"id":"r","method":")") + method + R"(","params":{"cidr":"10.0.0.0/8"}})";
    EXPECT_EQ(json::parse(askOne(line)).value(), expected) << method;
  }
  EXPECT_TRUE(backend->calls.empty());
}

TEST_F(CliControlRouterTest, MethodsAreCaseSensitive) {
  EXPECT_EQ(askOne(R"({"id":1,"method":"Version"})"),
            R"({"id":"1","ok":false,"error":{"code":"unknown_method","message":"the KorvelVPN app does not know the method \"Version\""}})");
  EXPECT_EQ(askOne(R"({"id":1})"),
            R"({"id":"1","ok":false,"error":{"code":"unknown_method","message":"the KorvelVPN app does not know the method \"\""}})");
}

TEST_F(CliControlRouterTest, ABackendRefusalBecomesItsFailureReply) {
  backend->failure = std::make_exception_ptr(CliError("not_signed_in", "sign in first"));
  EXPECT_EQ(askOne(R"({"id":"x","method":"services.list"})"),
            R"({"id":"x","ok":false,"error":{"code":"not_signed_in","message":"sign in first"}})");
}

TEST_F(CliControlRouterTest, AnyOtherFailureIsAnInternalErrorAndLogsItsType) {
  backend->failure = std::make_exception_ptr(std::runtime_error("secret detail"));
  EXPECT_EQ(askOne(R"({"id":"x","method":"devices.list"})"),
            R"({"id":"x","ok":false,"error":{"code":"internal_error","message":"the KorvelVPN app could not complete devices.list"}})");
  EXPECT_TRUE(logs.contains("[cli] devices.list failed: std::runtime_error")) << ::testing::PrintToString(logs.formatted());
  EXPECT_FALSE(logs.containsFragment("secret detail"));
}

struct ConnectParamCase {
  const char* params;
  const char* code;  // empty: accepted
  const char* message;
};

TEST_F(CliControlRouterTest, ConnectParamsAreCheckedInOrder) {
  const char* routes =
      "routes: the Windows app installs the tunnel's routes itself; per-connection routes are not wired up on this "
      "platform";
  const std::vector<ConnectParamCase> cases = {
      {R"({"dns":["1.1.1.1"],"mtu":1400})", "not_supported",
       "dns: the Windows app takes the tunnel DNS from the profile the server issued and sets it on the adapter itself; "
       "it cannot be overridden per connection"},
      {R"({"dns":[],"routes":["10.0.0.0/8"]})", "not_supported", routes},
      {R"({"dns":[" ",null],"exclude_routes":["10.0.0.0/8"]})", "not_supported", routes},
      {R"({"routes":"10.0.0.0/8","mtu":1400})", "not_supported",
       "mtu: the MTU comes from the profile on Windows and is not settable per connection"},
      {R"({"mtu":"1400"})", "not_supported", "mtu: the MTU comes from the profile on Windows and is not settable per connection"},
      {R"({"mtu":0})", "", ""},
      {R"({"mtu":"big"})", "", ""},
      {R"({"ipv6":false})", "not_supported",
       "ipv6: whether a VPN carries IPv6 is a per-VPN server setting on Windows, changed in the app's IP-family "
       "settings, not per connection"},
      {R"({"ipv6":"false"})", "", ""},
      {R"({"kill_switch":true})", "not_supported",
       "kill_switch: Connect On Demand is an Apple-only setting in this app; Windows has no fail-closed primitive wired "
       "up yet"},
      {R"({"config_file":"C:/wg.conf"})", "not_supported",
       "config_file: send the profile as config_text; this app does not read files a client names"},
      {R"({"config_file":"C:/wg.conf","config_text":"[Interface]"})", "", ""},
      {R"({"draxo_mode":"D3"})", "bad_request", "unknown DRAXO mode \"d3\" (auto, d1, d2)"},
      {R"({"draxo_mode":" Auto "})", "", ""},
  };
  for (const ConnectParamCase& c : cases) {
    backend->calls.clear();
    const json::Json reply = json::parse(askOne(std::string(R"({"id":"c","method":"connect","params":)") + c.params + "}")).value();
    if (std::string(c.code).empty()) {
      EXPECT_EQ(reply["ok"], true) << c.params << " " << reply.dump();
      EXPECT_EQ(backend->calls, std::vector<std::string>{"connect"}) << c.params;
    } else {
      EXPECT_EQ(reply["error"]["code"], c.code) << c.params;
      EXPECT_EQ(reply["error"]["message"], c.message) << c.params;
      EXPECT_TRUE(backend->calls.empty()) << c.params;
    }
  }
}

TEST_F(CliControlRouterTest, ConnectHandsTheCheckedParamsOn) {
  askOne(R"({"method":"connect","params":{"service":" Ber ","protocol":"wg","draxo_mode":"2","wait":true,"mtu":0}})");
  ASSERT_TRUE(backend->lastConnect);
  EXPECT_EQ(*backend->lastConnect, (CliConnectRequest{"Ber", "wg", std::nullopt, "d2", true}));
  askOne(R"({"method":"connect","params":{"config_text":"[Interface]","wait":"yes","draxo_mode":"1"}})");
  EXPECT_EQ(*backend->lastConnect, (CliConnectRequest{std::nullopt, std::nullopt, "[Interface]", "d1", false}));
}

TEST_F(CliControlRouterTest, RevokeReadsTheDeviceId) {
  askOne(R"({"method":"devices.revoke","params":{"id":"12"}})");
  EXPECT_EQ(backend->lastRevoked, 12);
  const char* refusal =
      R"x({"ok":false,"error":{"code":"bad_request","message":"give the id of the device to sign out (see `korvelvpn devices`)"}})x";
  for (const char* params : {R"({"id":0})", R"({"id":-4})", R"({})", R"({"id":"me"})"}) {
    backend->calls.clear();
    EXPECT_EQ(askOne(std::string(R"({"method":"devices.revoke","params":)") + params + "}"), refusal) << params;
    EXPECT_TRUE(backend->calls.empty());
  }
}

TEST_F(CliControlRouterTest, EventsSendTheStatusAtOnceAndThenEveryChange) {
  EXPECT_EQ(ask(R"({"id":"e","method":"events"})"),
            std::vector<std::string>{
                R"({"id":"e","ok":true,"data":{"state":"disconnected","signed_in":true},"event":"status"})"});
  EXPECT_EQ(router->subscriptionCount(1), 1u);
  backend->emit(CliStatus{.state = "connecting", .service = "s1"});
  backend->emit(CliStatus{.state = "connected", .service = "s1"});
  executor.runUntilIdle();
  ASSERT_EQ(sent[1].size(), 3u);
  EXPECT_EQ(sent[1][1], R"({"id":"e","ok":true,"data":{"state":"connecting","service":"s1","signed_in":false},"event":"status"})"
                        "\n");
  EXPECT_EQ(sent[1][2], R"({"id":"e","ok":true,"data":{"state":"connected","service":"s1","signed_in":false},"event":"status"})"
                        "\n");
}

TEST_F(CliControlRouterTest, EventsAgainOnAConnectionChangeNothingAndAreAnsweredOk) {
  for (const char* again : {"e", "f"}) {
    SCOPED_TRACE(again);
    router->open(1, [this](std::string line) { sent[1].push_back(std::move(line)); });
    backend->calls.clear();
    EXPECT_EQ(ask(R"({"id":"e","method":"events"})").size(), 1u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ask(std::string(R"({"id":")") + again + R"(","method":"events"})"),
                std::vector<std::string>{std::string(R"({"id":")") + again + R"(","ok":true,"data":{"subscribed":true}})"});
    }
    EXPECT_EQ(router->subscriptionCount(1), 1u);
    EXPECT_EQ(backend->calls, std::vector<std::string>{"status"}) << "only the first asks for a status";
    sent[1].clear();
    backend->emit(CliStatus{.state = "connected"});
    executor.runUntilIdle();
    ASSERT_EQ(sent[1].size(), 1u);
    EXPECT_NE(sent[1][0].find(R"({"id":"e","ok":true,"data":{"state":"connected")"), std::string::npos);
    router->close(1);
    EXPECT_FALSE(backend->hasListener());
  }
}

TEST_F(CliControlRouterTest, SubscribersShareOneListenerAndOneFirstStatus) {
  backend->holdStatus = true;
  std::vector<toolkit::async::Future<void>> asked;
  for (std::int64_t c = 2; c <= 5; ++c) {
    router->open(c, [this, c](std::string line) { sent[c].push_back(std::move(line)); });
    asked.push_back(router->handleLine(c, "{\"id\":\"e" + std::to_string(c) + "\",\"method\":\"events\"}"));
  }
  executor.runUntilIdle();
  EXPECT_EQ(backend->calls, std::vector<std::string>{"status"});
  EXPECT_TRUE(backend->hasListener());
  backend->heldStatuses.front().complete(CliStatus{.state = "connected", .service = "s1"});
  for (auto& f : asked) settle(f);
  for (std::int64_t c = 2; c <= 5; ++c) {
    EXPECT_EQ(sent[c], std::vector<std::string>{"{\"id\":\"e" + std::to_string(c) +
                                                R"(","ok":true,"data":{"state":"connected","service":"s1","signed_in":false},"event":"status"})"
                                                "\n"});
  }

  // A later subscriber gets the status last heard at once, without asking for it.
  ask(R"({"id":"late","method":"events"})");
  EXPECT_EQ(sent[1], std::vector<std::string>{
                         R"({"id":"late","ok":true,"data":{"state":"connected","service":"s1","signed_in":false},"event":"status"})"
                         "\n"});
  backend->emit(CliStatus{.state = "disconnected"});
  executor.runUntilIdle();
  for (std::int64_t c = 1; c <= 5; ++c) EXPECT_EQ(sent[c].size(), 2u) << c;
  ask(R"({"id":"later","method":"events"})", 2);
  EXPECT_EQ(backend->calls.size(), 1u);

  // The listener, and with it the backend's watch, goes with the last subscriber.
  for (std::int64_t c = 1; c <= 4; ++c) router->close(c);
  EXPECT_TRUE(backend->hasListener());
  router->close(5);
  EXPECT_FALSE(backend->hasListener());
  EXPECT_EQ(router->statusEvents().subscriberCount(), 0u);

  // A new first subscriber asks afresh.
  backend->holdStatus = false;
  router->open(1, [this](std::string line) { sent[1].push_back(std::move(line)); });
  ask(R"({"id":"again","method":"events"})");
  EXPECT_EQ(backend->calls.size(), 2u);
}

TEST_F(CliControlRouterTest, AFirstStatusThatFailsLeavesNoSubscription) {
  backend->failure = std::make_exception_ptr(CliError("not_signed_in", "sign in"));
  EXPECT_EQ(ask(R"({"id":"e","method":"events"})"),
            std::vector<std::string>{R"({"id":"e","ok":false,"error":{"code":"not_signed_in","message":"sign in"}})"});
  EXPECT_EQ(router->subscriptionCount(1), 0u);
  EXPECT_FALSE(backend->hasListener());
  backend->failure = nullptr;
  EXPECT_EQ(ask(R"({"id":"e","method":"events"})").size(), 1u);
  EXPECT_EQ(router->subscriptionCount(1), 1u);
}

TEST_F(CliControlRouterTest, ClosingEndsSubscriptionsAndDropsLateReplies) {
  ask(R"({"id":"e","method":"events"})");
  EXPECT_TRUE(backend->hasListener());
  backend->holdStatus = true;
  auto pending = router->handleLine(1, R"({"id":"s","method":"status"})");
  executor.runUntilIdle();
  router->close(1);
  EXPECT_FALSE(backend->hasListener());
  const std::size_t before = sent[1].size();
  backend->heldStatuses.front().complete(CliStatus{});
  settle(pending);
  backend->emit(CliStatus{.state = "connected"});
  executor.runUntilIdle();
  EXPECT_EQ(sent[1].size(), before);
  EXPECT_FALSE(router->knows(1));
}

TEST_F(CliControlRouterTest, AStreamErrorEndsTheSubscriptionSilently) {
  ask(R"({"id":"e","method":"events"})");
  sent[1].clear();
  backend->emitError();
  executor.runUntilIdle();
  backend->emit(CliStatus{.state = "connected"});
  executor.runUntilIdle();
  EXPECT_TRUE(sent[1].empty());
  EXPECT_EQ(router->subscriptionCount(1), 0u);
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(CliControlRouterTest, RepliesGoOutInTheOrderTheyAreDone) {
  backend->holdStatus = true;
  auto slow = router->handleLine(1, R"({"id":"slow","method":"status"})");
  auto fast = router->handleLine(1, R"({"id":"fast","method":"version"})");
  executor.runUntilIdle();
  ASSERT_EQ(sent[1].size(), 1u);
  EXPECT_NE(sent[1][0].find(R"("id":"fast")"), std::string::npos);
  backend->heldStatuses.front().complete(CliStatus{});
  settle(slow);
  ASSERT_EQ(sent[1].size(), 2u);
  EXPECT_NE(sent[1][1].find(R"("id":"slow")"), std::string::npos);
}

}  // namespace
}  // namespace korvel::app
