#include "app/services/control/cli_control_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/control/cli_control_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/control/tests/fake_cli_backend.h"
#include "app/services/preferences/preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {
namespace {

namespace channels = toolkit::channels;
using testing::FakeCliBackend;

// The runner's end of "com.korvelvpn.cli": answers "start", "stop" and "send" as the pipe
// server does and sends the clients' events to the app.
class FakeRunnerEnd {
 public:
  explicit FakeRunnerEnd(channels::BinaryMessenger& runner) : _channel(CliControlServer::kChannel, runner) {
    _channel.setMethodCallHandler([this](channels::MethodCall call, channels::MethodResult result) {
      calls.push_back(call.method);
      if (call.method == "start") {
        if (startError) {
          result.error("PIPE_UNAVAILABLE", "another window serves the pipe");
        } else {
          result.success(startAnswer);
        }
      } else if (call.method == "stop") {
        result.success();
      } else if (call.method == "send") {
        sends.push_back({*call.argument("connection")->asInteger(), call.argument("line")->get<std::string>()});
        result.success();
      } else {
        result.notImplemented();
      }
    });
  }

  void open(std::int64_t id) { _channel.invokeMethodWithoutReply("onOpen", channels::EncodableMap{{"connection", id}}); }
  void data(std::int64_t id, const std::string& bytes) {
    _channel.invokeMethodWithoutReply(
        "onData", channels::EncodableMap{{"connection", id}, {"bytes", channels::Bytes(bytes.begin(), bytes.end())}});
  }
  // "onData" as the runner sends it: the answer says when the app has taken the bytes.
  toolkit::async::Future<channels::MethodOutcome> dataAnswered(std::int64_t id, const std::string& bytes) {
    return _channel.invokeMethod(
        "onData", channels::EncodableMap{{"connection", id}, {"bytes", channels::Bytes(bytes.begin(), bytes.end())}});
  }
  // Bytes in chunks of the runner's read size.
  void dataInChunks(std::int64_t id, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += 16384) data(id, bytes.substr(at, 16384));
  }
  void close(std::int64_t id) { _channel.invokeMethodWithoutReply("onClose", channels::EncodableMap{{"connection", id}}); }
  void raw(const std::string& method, channels::EncodableValue arguments) {
    _channel.invokeMethodWithoutReply(method, std::move(arguments));
  }

  // The lines sent to one client, without their line feeds.
  std::vector<std::string> linesOf(std::int64_t id) const {
    std::vector<std::string> out;
    for (const auto& [connection, line] : sends) {
      if (connection != id) continue;
      EXPECT_TRUE(!line.empty() && line.back() == '\n');
      out.push_back(line.substr(0, line.size() - 1));
    }
    return out;
  }

  channels::EncodableValue startAnswer = true;
  bool startError = false;
  std::vector<std::string> calls;
  std::vector<std::pair<std::int64_t, std::string>> sends;

 private:
  channels::MethodChannel _channel;
};

class CliControlServerTest : public testing::AppLoopTest {
 protected:
  CliControlServerTest() {
    std::tie(runnerEnd, appEnd) = channels::BinaryMessenger::linkedPair(executor);
    runner = std::make_unique<FakeRunnerEnd>(*runnerEnd);
    server = std::make_unique<CliControlServer>(CliControlServer::Config{
        .messenger = appEnd.get(),
        .makeBackend = [this] {
          ++backendsMade;
          return backend;
        },
        .version = [] { return std::string("1.0.0+1"); }});
  }
  ~CliControlServerTest() override {
    server.reset();
    executor.runUntilIdle();
  }

  bool startServer() { return await(server->start()); }

  toolkit::async::Executor::Scope scope{executor};
  std::unique_ptr<channels::BinaryMessenger> runnerEnd;
  std::unique_ptr<channels::BinaryMessenger> appEnd;
  std::unique_ptr<FakeRunnerEnd> runner;
  std::shared_ptr<FakeCliBackend> backend = std::make_shared<FakeCliBackend>(executor);
  int backendsMade = 0;
  std::unique_ptr<CliControlServer> server;
};

constexpr const char* kVersionReply =
    R"({"id":"1","ok":true,"data":{"protocol":1,"daemon":"1.0.0+1","platform":"windows","privileged":true}})";

TEST_F(CliControlServerTest, StartsTheRunnerOnceAndServesLines) {
  EXPECT_TRUE(startServer());
  EXPECT_TRUE(startServer());
  EXPECT_EQ(runner->calls, std::vector<std::string>{"start"});
  runner->open(5);
  runner->data(5, "{\"id\":1,\"method\":\"version\"}\r\n{\"id\":2,");
  executor.runUntilIdle();
  EXPECT_EQ(runner->linesOf(5), std::vector<std::string>{kVersionReply});
  runner->data(5, "\"method\":\"disconnect\"}\n");
  executor.runUntilIdle();
  EXPECT_EQ(runner->linesOf(5).back(), R"({"id":"2","ok":true,"data":{"disconnected":true}})");
}

TEST_F(CliControlServerTest, LinesOfOneChunkAreHandledInOrder) {
  startServer();
  runner->open(1);
  runner->data(1, "{\"id\":\"a\",\"method\":\"status\"}\n{\"id\":\"b\",\"method\":\"version\"}\nnot json\n");
  executor.runUntilIdle();
  const std::vector<std::string> lines = runner->linesOf(1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(R"("id":"a")"), std::string::npos);
  EXPECT_NE(lines[1].find(R"("id":"b")"), std::string::npos);
  EXPECT_EQ(lines[2], R"({"ok":false,"error":{"code":"bad_request","message":"request is not JSON"}})");
}

TEST_F(CliControlServerTest, AnOverlongLineIsRefusedOnceAndTheNextIsRead) {
  startServer();
  runner->open(2);
  const std::string big(CliLineAssembler::kMaxLineBytes + 1, 'x');
  runner->data(2, big.substr(0, 16384));
  runner->data(2, big.substr(16384));
  runner->data(2, "\n{\"id\":1,\"method\":\"version\"}\n");
  executor.runUntilIdle();
  EXPECT_EQ(runner->linesOf(2),
            (std::vector<std::string>{
                R"({"ok":false,"error":{"code":"bad_request","message":"the request line is longer than 1048576 bytes and was dropped"}})",
                kVersionReply}));
}

TEST_F(CliControlServerTest, AClosedClientsUnfinishedLineIsDiscarded) {
  startServer();
  runner->open(3);
  runner->data(3, "{\"id\":1,\"method\":\"version\"}");
  runner->close(3);
  runner->data(3, "\n");
  executor.runUntilIdle();
  EXPECT_TRUE(runner->linesOf(3).empty());
  EXPECT_FALSE(server->router()->knows(3));
}

TEST_F(CliControlServerTest, CallsWithoutAnIntegerConnectionOrOfOtherNamesAreIgnored) {
  startServer();
  runner->raw("onOpen", channels::EncodableMap{{"connection", "7"}});
  runner->raw("onOpen", channels::EncodableValue(7));
  runner->raw("onSomething", channels::EncodableMap{{"connection", 7}});
  runner->raw("onData", channels::EncodableMap{{"connection", 7}, {"bytes", "{\"method\":\"version\"}\n"}});
  executor.runUntilIdle();
  EXPECT_FALSE(server->router()->knows(7));
  EXPECT_TRUE(runner->sends.empty());
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(CliControlServerTest, StopEndsSubscriptionsAndLaterCallsAreIgnored) {
  startServer();
  runner->open(1);
  runner->data(1, "{\"id\":\"e\",\"method\":\"events\"}\n");
  executor.runUntilIdle();
  EXPECT_TRUE(backend->hasListener());
  settle(server->stop());
  EXPECT_FALSE(server->started());
  EXPECT_FALSE(backend->hasListener());
  EXPECT_EQ(runner->calls, (std::vector<std::string>{"start", "send", "stop"}));

  const std::size_t before = runner->sends.size();
  runner->open(2);
  runner->data(2, "{\"id\":1,\"method\":\"version\"}\n");
  executor.runUntilIdle();
  EXPECT_EQ(runner->sends.size(), before);

  // A new start makes a new router over the same backend; the runner's ids go on rising.
  EXPECT_TRUE(startServer());
  EXPECT_EQ(backendsMade, 1);
  EXPECT_FALSE(server->router()->knows(1));
  runner->open(3);
  runner->data(3, "{\"id\":1,\"method\":\"version\"}\n");
  executor.runUntilIdle();
  EXPECT_EQ(runner->linesOf(3), std::vector<std::string>{kVersionReply});
}

std::string requests(const char* method, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "{\"id\":" + std::to_string(i) + ",\"method\":\"" + method + "\"}\n";
  return out;
}

TEST_F(CliControlServerTest, OneClientsPipelinedRequestsDoNotHoldAnotherClientBack) {
  startServer();
  runner->open(1);
  runner->open(2);
  runner->dataInChunks(1, requests("version", 2000));
  runner->data(2, "{\"id\":\"other\",\"method\":\"version\"}\n");
  executor.runUntilIdle();
  ASSERT_EQ(runner->linesOf(1).size(), 2000u);
  ASSERT_EQ(runner->linesOf(2).size(), 1u);
  std::size_t floodBefore = 0;
  for (const auto& [connection, line] : runner->sends) {
    if (connection == 2) break;
    ++floodBefore;
  }
  // Served in turns: the other client waits for a few of the first one's requests, not all.
  EXPECT_LE(floodBefore, 16u);
}

TEST_F(CliControlServerTest, AClosedClientsWaitingRequestsAreDropped) {
  startServer();
  runner->open(1);
  runner->dataInChunks(1, requests("status", 2000));
  runner->close(1);
  executor.runUntilIdle();
  EXPECT_LE(backend->calls.size(), 16u);
  EXPECT_LE(runner->linesOf(1).size(), 16u);
}

TEST_F(CliControlServerTest, DataIsAnsweredOnlyOnceTheAppHasRoomForIt) {
  startServer();
  backend->holdStatus = true;
  runner->open(1);
  // More waiting requests than the app keeps for one client, behind one that does not finish.
  const std::string lines = requests("status", 4000);
  auto taken = runner->dataAnswered(1, lines);
  executor.runUntilIdle();
  EXPECT_FALSE(taken.isReady());
  runner->open(2);
  auto other = runner->dataAnswered(2, "{\"id\":1,\"method\":\"version\"}\n");
  executor.runUntilIdle();
  EXPECT_TRUE(other.isReady()) << "another client's bytes are taken at once";
  EXPECT_EQ(runner->linesOf(2).size(), 1u);

  backend->holdStatus = false;
  auto held = std::move(backend->heldStatuses);
  for (auto& status : held) status.complete(backend->statusAnswer);
  executor.runUntilIdle();
  ASSERT_TRUE(taken.isReady());
  EXPECT_EQ(taken.value(), channels::MethodOutcome::success(nullptr));
  EXPECT_EQ(runner->linesOf(1).size(), 4000u);
}

struct StartCase {
  const char* name;
  channels::EncodableValue answer;
  bool error;
  bool started;
  const char* log;  // empty: none
};

TEST_F(CliControlServerTest, StartAnswers) {
  const std::vector<StartCase> cases = {
      {"true", true, false, true, ""},
      {"false", false, false, false, "[cli] the native pipe server refused to start"},
      {"null", nullptr, false, false, "[cli] the native pipe server refused to start"},
      {"error", true, true, false, "[cli] could not open the control pipe: PIPE_UNAVAILABLE"},
  };
  for (const StartCase& c : cases) {
    settle(server->stop());
    logs.clear();
    runner->startAnswer = c.answer;
    runner->startError = c.error;
    EXPECT_EQ(startServer(), c.started) << c.name;
    EXPECT_EQ(server->started(), c.started) << c.name;
    if (std::string(c.log).empty()) {
      EXPECT_EQ(logs.count("cli"), 0u) << c.name;
    } else {
      EXPECT_TRUE(logs.contains(c.log)) << c.name << ": " << ::testing::PrintToString(logs.formatted());
    }
  }
}

TEST_F(CliControlServerTest, WithoutARunnerHandlerStartGivesFalseSilently) {
  runner.reset();
  EXPECT_FALSE(startServer());
  EXPECT_EQ(logs.count("cli"), 0u);
  settle(server->stop());  // ignored as well
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(CliControlServerTest, ApplySettingStartsOrStops) {
  EXPECT_TRUE(await(server->applySetting(true)));
  EXPECT_TRUE(server->started());
  EXPECT_TRUE(await(server->applySetting(false)));
  EXPECT_FALSE(server->started());
  runner->startError = true;
  EXPECT_FALSE(await(server->applySetting(true)));
}

TEST_F(CliControlServerTest, StartIfEnabledFollowsThePreference) {
  settle(server->startIfEnabled());
  EXPECT_TRUE(runner->calls.empty());
  EXPECT_TRUE(await(CliControlSettings::setEnabled(true)));
  EXPECT_TRUE(await(CliControlSettings::isEnabled()));
  settle(server->startIfEnabled());
  EXPECT_TRUE(server->started());
  auto prefs = await(Preferences::getInstance());
  EXPECT_EQ(prefs->getBool(CliControlSettings::kPreferenceKey), true);
}

// Preferences whose writes fail.
class RefusingStorage final : public PreferencesStorage {
 public:
  toolkit::async::Future<json::Json> getAll() override { return toolkit::async::makeReadyFuture(json::Json::object()); }
  toolkit::async::Future<bool> setValue(std::string, json::Json) override { return toolkit::async::makeReadyFuture(false); }
  toolkit::async::Future<bool> remove(std::string) override { return toolkit::async::makeReadyFuture(false); }
  toolkit::async::Future<bool> clear() override { return toolkit::async::makeReadyFuture(false); }
};

TEST_F(CliControlServerTest, TheSwitchStoresOnlyWhatWasApplied) {
  runner->startError = true;
  EXPECT_FALSE(await(server->changeSetting(true)));
  EXPECT_FALSE(await(CliControlSettings::isEnabled()));

  runner->startError = false;
  EXPECT_TRUE(await(server->changeSetting(true)));
  EXPECT_TRUE(await(CliControlSettings::isEnabled()));
  EXPECT_TRUE(server->started());

  Preferences::setStorage(std::make_shared<RefusingStorage>());
  EXPECT_FALSE(await(server->changeSetting(false)));
  EXPECT_TRUE(server->started());  // the previous value applied again
  EXPECT_TRUE(logs.containsFragment("CliControlSettings.setEnabled error: "));
}

TEST_F(CliControlServerTest, TheProcessInstanceAnswersFromTheAppsOwnServices) {
  ClientIdentity::reset();
  ClientIdentity::setPackageInfoSource([] { return toolkit::async::makeReadyFuture(PackageInfo{"2.4.0", "118"}); });
  settle(ClientIdentity::load());
  testing::ScopedConnectionState controller;
  MyAPI::reset();
  EXPECT_TRUE(await(CliControlSettings::setEnabled(true)));

  settle(CliControlServer::installAndStartIfEnabled(*appEnd));
  CliControlServer& instance = CliControlServer::instance();
  EXPECT_TRUE(instance.started());
  runner->open(1);
  runner->data(1, "{\"id\":1,\"method\":\"version\"}\n{\"id\":2,\"method\":\"status\"}\n{\"id\":3,\"method\":\"services.list\"}\n");
  executor.runUntilIdle();
  EXPECT_EQ(runner->linesOf(1),
            (std::vector<std::string>{
                "{\"id\":\"1\",\"ok\":true,\"data\":{\"protocol\":1,\"daemon\":\"" + ClientIdentity::version() +
                    "\",\"platform\":\"windows\",\"privileged\":true}}",
                R"({"id":"2","ok":true,"data":{"state":"disconnected","signed_in":false}})",
                R"({"id":"3","ok":false,"error":{"code":"not_signed_in","message":"the KorvelVPN app is not signed in; sign in from its window"}})"}));
  EXPECT_FALSE(ClientIdentity::version().empty());

  settle(instance.stop());
  instance.configure({});
  ClientIdentity::reset();
}

}  // namespace
}  // namespace korvel::app
