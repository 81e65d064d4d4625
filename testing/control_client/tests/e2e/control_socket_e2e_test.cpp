// The whole control path in one process: the client library on a real Unix socket, the
// runner's pipe server, the channel between runner and app, and the app's control server
// with its command backend over the real protocol drivers, which talk to the fake runner
// channels.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/services/control/app_cli_control_backend.h"
#include "app/services/control/cli_control_server.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/win/pipe/linux_pipe_port.h"
#include "testing/control_client/control_client.h"
#include "testing/control_client/control_methods.h"
#include "testing/control_client/control_requests.h"
#include "testing/fakes/channels/fake_runner.h"
#include "windows/host/control_pipe/cli_pipe_server.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kLimit = 20s;  // real time; only reached when something is broken

class ControlSocketEndToEnd : public ::testing::Test {
 protected:
  ControlSocketEndToEnd() {
    char pattern[] = "/tmp/korvel-control-e2e-XXXXXX";
    if (const char* dir = ::mkdtemp(pattern)) folder = dir;
    socketPath = folder / "run" / "KorvelVPN.sock";
    port = platform::win::makeLinuxPipePort(socketPath);
    pipeServer = std::make_unique<runner::CliPipeServer>(*port, executor);
    std::tie(runnerEnd, appEnd) = toolkit::channels::BinaryMessenger::linkedPair(executor);
    pipeServer->RegisterChannel(*runnerEnd);
    app::DraxoVPNProtocol::configure({&fakeRunner.appMessenger(), &clock});
    app::WindowsVPNProtocol::configure({&fakeRunner.appMessenger()});
    app::AppCliControlSources sources;
    sources.signedIn = [] { return false; };
    sources.cachedServices = [] {
      return toolkit::async::makeReadyFuture(std::optional<app::CachedActiveServices>());
    };
    controlServer = std::make_unique<app::CliControlServer>(app::CliControlServer::Config{
        .messenger = appEnd.get(),
        .makeBackend = [this, sources] { return std::make_shared<app::AppCliControlBackend>(sources, &executor); },
        .version = [] { return std::string("3.1.0+7"); }});
  }
  ~ControlSocketEndToEnd() override {
    controlServer.reset();
    pipeServer->Shutdown();
    executor.runUntilIdle();
    app::DraxoVPNProtocol::configure({});
    app::WindowsVPNProtocol::configure({});
    std::filesystem::remove_all(folder);
  }

  log::ScopedLogCapture logs;
  std::filesystem::path folder;
  std::filesystem::path socketPath;
  // Outlives the work the executor drops at its end.
  app::testing::ScopedConnectionState loopController{app::testing::ScopedConnectionState::Companions::keep};
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::async::Executor::Scope scope{executor};
  // The runner's VPN, Draxo and hold channels, on a messenger pair of their own.
  fakes::FakeRunner fakeRunner{executor};
  // The controller of the test, ended while the runner's channels still stand.
  app::testing::ScopedConnectionState controller;
  std::unique_ptr<platform::win::PipePort> port;
  std::unique_ptr<runner::CliPipeServer> pipeServer;
  std::unique_ptr<toolkit::channels::BinaryMessenger> runnerEnd;
  std::unique_ptr<toolkit::channels::BinaryMessenger> appEnd;
  std::unique_ptr<app::CliControlServer> controlServer;
};

TEST_F(ControlSocketEndToEnd, AClientGetsItsRepliesAndEvents) {
  auto started = controlServer->start();
  ASSERT_TRUE(executor.pumpUntil([&] { return started.isReady(); }, kLimit));
  ASSERT_TRUE(started.value()) << ::testing::PrintToString(logs.formatted());

  // The client runs on a thread of its own; the test thread is the app's UI thread.
  std::vector<std::string> replies;
  std::string failure;
  std::atomic<bool> done = false;
  std::thread client([&] {
    std::optional<ControlClient> connection = ControlClient::connect(socketPath, failure);
    if (connection) {
      connection->sendLine(R"({"id":7,"method":"version"})");
      connection->sendLine("{\"id\":\"s\",\"method\":\"status\"}\r\n{\"id\":\"l\",\"method\":\"services.list\"}");
      connection->sendLine("not json");
      connection->sendLine(R"({"id":"e","method":"events"})");
      for (int i = 0; i < 5; ++i) {
        std::optional<std::string> line = connection->readLine(kLimit);
        if (!line) break;
        replies.push_back(*line);
      }
    }
    done = true;
  });
  const bool finished = executor.pumpUntil([&] { return done.load(); }, kLimit + 5s);
  client.join();
  ASSERT_TRUE(finished);
  ASSERT_TRUE(failure.empty()) << failure;
  EXPECT_EQ(replies, (std::vector<std::string>{
                         R"({"id":"7","ok":true,"data":{"protocol":1,"daemon":"3.1.0+7","platform":"windows","privileged":true}})",
                         R"({"id":"s","ok":true,"data":{"state":"disconnected","signed_in":false}})",
                         R"({"id":"l","ok":false,"error":{"code":"not_signed_in","message":"the KorvelVPN app is not signed in; sign in from its window"}})",
                         R"({"ok":false,"error":{"code":"bad_request","message":"request is not JSON"}})",
                         R"({"id":"e","ok":true,"data":{"state":"disconnected","signed_in":false},"event":"status"})"}));
}


// korvel_control --help lists the methods from its own table (the app keeps none a client
// can include): the app knows every one of them, neither unknown nor refused.
TEST_F(ControlSocketEndToEnd, TheAppKnowsEveryMethodKorvelControlLists) {
  auto started = controlServer->start();
  ASSERT_TRUE(executor.pumpUntil([&] { return started.isReady(); }, kLimit));
  ASSERT_TRUE(started.value()) << ::testing::PrintToString(logs.formatted());

  std::vector<std::string> methods;
  for (const ControlMethod& method : controlMethods()) methods.emplace_back(method.name);
  std::vector<std::string> replies;
  std::string failure;
  std::atomic<bool> done = false;
  std::thread client([&] {
    std::optional<ControlClient> connection = ControlClient::connect(socketPath, failure);
    for (std::size_t i = 0; connection && i < methods.size(); ++i) {
      connection->sendLine(R"({"id":")" + methods[i] + R"(","method":")" + methods[i] + R"("})");
      std::optional<std::string> line = connection->readLine(kLimit);
      if (!line) break;
      replies.push_back(*line);
    }
    done = true;
  });
  const bool finished = executor.pumpUntil([&] { return done.load(); }, kLimit * 4);
  client.join();
  ASSERT_TRUE(finished);
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_EQ(replies.size(), methods.size());
  for (std::size_t i = 0; i < methods.size(); ++i) {
    const std::optional<ControlReply> reply = readControlReply(replies[i]);
    ASSERT_TRUE(reply) << replies[i];
    EXPECT_EQ(reply->id, methods[i]) << replies[i];
    EXPECT_EQ(replies[i].find("unknown_method"), std::string::npos) << replies[i];
    EXPECT_EQ(replies[i].find("not_supported"), std::string::npos) << replies[i];
  }
}

}  // namespace
}  // namespace korvel::testing
