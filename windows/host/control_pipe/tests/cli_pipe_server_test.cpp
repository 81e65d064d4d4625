#include "windows/host/control_pipe/cli_pipe_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/win/pipe/sim_pipe_port.h"
#include "platform/win/sim/sim_host.h"
#include "windows/host/control_pipe/tests/cli_app_fake.h"

namespace korvel::runner {
namespace {

using namespace std::chrono_literals;
using platform::win::sim::SimPipeClient;
using platform::win::sim::SimPipeTable;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodOutcome;

constexpr std::string_view kPipe = CliPipeServer::kPipeName;
constexpr auto kLimit = 10s;  // real time; only reached when something is broken

// One runner with its control pipe on a simulated machine, and the app's end of the channel.
class CliPipeServerTest : public ::testing::Test {
 protected:
  explicit CliPipeServerTest(CliPipeServerLimits limits = {}) : server(*port, executor, limits) {
    server.RegisterChannel(messenger.runner());
    app.emplace(messenger.app(), executor);
  }
  ~CliPipeServerTest() override {
    server.Shutdown();
    app.reset();
  }

  void start() { ASSERT_EQ(app->call("start"), MethodOutcome::success(true)); }
  std::shared_ptr<SimPipeClient> connect() {
    auto connected = pipes.connect(kPipe);
    EXPECT_TRUE(connected.client) << connected.error.text;
    return connected.client;
  }

  log::ScopedLogCapture logs;
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  testing::LinkedEnds messenger{executor};
  platform::win::sim::SimHost host{clock};
  std::unique_ptr<platform::win::PipePort> port = platform::win::makeSimPipePort(host);
  SimPipeTable& pipes = host.facet<SimPipeTable>();
  CliPipeServer server;
  std::optional<testing::CliAppFake> app;
};

TEST_F(CliPipeServerTest, EachClientIsOpenedThenItsDataThenClosedWithGrowingIds) {
  start();
  EXPECT_TRUE(logs.contains("[KorvelCLI] control pipe open"));
  auto first = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  first->write("{\"id\":1,\"method\":\"status\"}\n");
  first->close();
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));

  auto silent = connect();  // connects and closes without writing
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 2));
  silent->close();
  ASSERT_TRUE(app->pumpUntilCall("onClose", 2));

  using testing::AppCall;
  EXPECT_EQ(app->callsOf(1), (std::vector<AppCall>{{"onOpen", 1, ""},
                                                   {"onData", 1, "{\"id\":1,\"method\":\"status\"}\n"},
                                                   {"onClose", 1, ""}}));
  EXPECT_EQ(app->callsOf(2), (std::vector<AppCall>{{"onOpen", 2, ""}, {"onClose", 2, ""}}));

  // Ids are never reused, across stop and start either.
  EXPECT_EQ(app->call("stop"), MethodOutcome::success(nullptr));
  start();
  auto third = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 3));
}

TEST_F(CliPipeServerTest, ALargeWriteArrivesInOrderInChunksOfAtMost16384Bytes) {
  start();
  auto client = connect();
  std::string big;
  for (int i = 0; big.size() < 40000; ++i) big += std::to_string(i) + ",";
  big.resize(40000);
  client->write(big);
  client->close();
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));

  std::vector<std::size_t> chunks;
  EXPECT_EQ(app->dataOf(1, &chunks), big);
  EXPECT_GE(chunks.size(), 3u);
  for (std::size_t size : chunks) {
    EXPECT_GE(size, 1u);
    EXPECT_LE(size, 16384u);
  }
  EXPECT_EQ(app->callsOf(1).front().method, "onOpen");
  EXPECT_EQ(app->callsOf(1).back().method, "onClose");
}

TEST_F(CliPipeServerTest, SendWritesTheLineByteForByte) {
  start();
  auto client = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  app->send(1, "{\"id\":\"7\",\"ok\":true}\n");
  // A 32-bit id is as good as a 64-bit one.
  EXPECT_EQ(app->call("send", EncodableMap{{"connection", std::int32_t{1}}, {"line", "second\n"}}),
            MethodOutcome::success(nullptr));
  const std::string expected = "{\"id\":\"7\",\"ok\":true}\nsecond\n";
  ASSERT_TRUE(client->waitForReceived(expected.size(), kLimit));
  EXPECT_EQ(client->takeReceived(), "");  // waitForReceived read it all already
}

TEST_F(CliPipeServerTest, SendToAConnectionThatNeverExistedOrHasClosedIsDropped) {
  start();
  app->send(42, "nobody\n");
  auto client = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  client->close();
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));
  app->send(1, "too late\n");
  EXPECT_EQ(client->unread(), 0u);
}

TEST_F(CliPipeServerTest, BadSendArgumentsAreRefused) {
  start();
  struct Case {
    EncodableValue arguments;
    MethodOutcome expected;
  };
  const std::vector<Case> cases = {
      {EncodableValue("connection 1"), MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {EncodableValue(), MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {EncodableMap{{"line", "x\n"}}, MethodOutcome::error("MISSING_ARGS", "connection and line are required")},
      {EncodableMap{{"connection", 1}}, MethodOutcome::error("MISSING_ARGS", "connection and line are required")},
      {EncodableMap{{"connection", "1"}, {"line", "x\n"}},
       MethodOutcome::error("INVALID_ARGS", "connection must be an int, line a string")},
      {EncodableMap{{"connection", 1}, {"line", 5}},
       MethodOutcome::error("INVALID_ARGS", "connection must be an int, line a string")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app->call("send", c.arguments), c.expected) << c.arguments.debugString();
  }
  EXPECT_EQ(app->call("restart"), MethodOutcome::notImplemented());
}

TEST_F(CliPipeServerTest, StartTwiceServesOnceAndStopTwiceIsHarmless) {
  EXPECT_EQ(app->call("stop"), MethodOutcome::success(nullptr));
  EXPECT_TRUE(logs.withTag("KorvelCLI").empty());  // stop when not started logs nothing

  start();
  start();
  EXPECT_EQ(pipes.instances(kPipe), 1u);
  EXPECT_TRUE(pipes.waitForWaitingInstances(kPipe, 1, kLimit));
  EXPECT_EQ(logs.count("KorvelCLI"), 1u);

  EXPECT_EQ(app->call("stop"), MethodOutcome::success(nullptr));
  EXPECT_EQ(app->call("stop"), MethodOutcome::success(nullptr));
  EXPECT_EQ(pipes.instances(kPipe), 0u);
  std::vector<std::string> lines;
  for (const log::Line& line : logs.withTag("KorvelCLI")) lines.push_back(line.formatted());
  EXPECT_EQ(lines, (std::vector<std::string>{"[KorvelCLI] control pipe open", "[KorvelCLI] control pipe closed"}));
  EXPECT_EQ(pipes.connect(kPipe).error.kind, platform::win::PipeError::Kind::notFound);
}

TEST_F(CliPipeServerTest, ASecondRunnerCannotServeThePipe) {
  start();
  testing::LinkedEnds otherMessenger{executor};
  auto otherPort = platform::win::makeSimPipePort(host);
  CliPipeServer other(*otherPort, executor);
  other.RegisterChannel(otherMessenger.runner());
  testing::CliAppFake otherApp(otherMessenger.app(), executor);
  EXPECT_EQ(otherApp.call("start"),
            MethodOutcome::error("PIPE_UNAVAILABLE", "another KorvelVPN window already serves the control pipe"));
  EXPECT_FALSE(other.started());

  // The first one still serves.
  auto client = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  EXPECT_TRUE(otherApp.calls().empty());
}

TEST_F(CliPipeServerTest, AStartThatCannotReadTheUserFailsWithItsReason) {
  pipes.failProcessUser("could not open this process's token: windows error 5");
  EXPECT_EQ(app->call("start"),
            MethodOutcome::error("PIPE_UNAVAILABLE", "could not open this process's token: windows error 5"));
  EXPECT_TRUE(logs.withTag("KorvelCLI").empty());
  pipes.failProcessUser(std::nullopt);
  start();
}

TEST_F(CliPipeServerTest, StopClosesAnIdleClientWithoutWaitingOutTheBound) {
  start();
  auto client = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  EXPECT_EQ(app->call("stop"), MethodOutcome::success(nullptr));
  EXPECT_FALSE(logs.contains("[KorvelCLI] shutting down with control-pipe workers still running"));
  EXPECT_TRUE(client->closedByServer());
  EXPECT_EQ(pipes.instances(kPipe), 0u);  // the reader and the writer released the handle
}

TEST_F(CliPipeServerTest, AReadingClientGetsABurstBelowTheBound) {
  start();
  auto client = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  const std::string line(64 * 1024 - 1, 'r');
  for (int i = 0; i < 12; ++i) app->send(1, line + "\n");
  EXPECT_TRUE(client->waitForReceived(12 * 64 * 1024, kLimit));
  EXPECT_FALSE(client->closedByServer());
  EXPECT_FALSE(app->has("onClose", 1));
}

TEST_F(CliPipeServerTest, AClientThatNeverReadsIsDroppedAtTheBound) {
  start();
  auto client = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  const std::string line(64 * 1024 - 1, 'n');
  // 2.5 MiB against a bound of 1 MiB, of which the pipe's buffer takes 64 KiB.
  for (int i = 0; i < 40; ++i) app->send(1, line + "\n");
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));
  EXPECT_TRUE(client->closedByServer());
  EXPECT_TRUE(logs.contains("[KorvelCLI] dropping connection 1: it does not read what it is sent"));
  EXPECT_TRUE(pipes.waitForInstances(kPipe, 1, kLimit));  // the next instance only
  // The server goes on serving others.
  auto next = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 2));
}

class CliPipeServerSmallUnansweredBoundTest : public CliPipeServerTest {
 protected:
  CliPipeServerSmallUnansweredBoundTest() : CliPipeServerTest(CliPipeServerLimits{3000ms, 1 << 20, 20000}) {}
};

TEST_F(CliPipeServerSmallUnansweredBoundTest, ReadersWaitForTheUiThreadAndLoseNothing) {
  start();
  auto client = connect();
  std::string big;
  for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i) + "\n";
  client->write(big);
  client->close();
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));
  EXPECT_EQ(app->dataOf(1), big);
}

class CliPipeServerSmallClientBoundTest : public CliPipeServerTest {
 protected:
  static constexpr std::size_t kBound = 4 * CliPipeServer::kReadChunkBytes;
  CliPipeServerSmallClientBoundTest() : CliPipeServerTest(CliPipeServerLimits{3000ms, 1 << 20, kBound}) {}
};

TEST_F(CliPipeServerSmallClientBoundTest, AClientsBytesWaitUntilTheAppHasTakenThemAndOthersGoOn) {
  start();
  auto flood = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  app->holdData(true);
  std::string big;
  for (int i = 0; big.size() < 8u * 1024 * 1024; ++i) big += std::to_string(i) + ",";
  flood->write(big);  // no line end anywhere
  ASSERT_TRUE(app->pumpUntil([&] { return app->dataOf(1).size() >= kBound; }));
  executor.runUntilIdle();
  app->pumpUntil([] { return false; }, 100ms);  // time for more to arrive, if it would
  EXPECT_EQ(app->dataOf(1).size(), kBound) << "bytes the app has not answered for";

  // Another client is not held back by the first one's bound.
  auto other = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 2));
  other->write("{\"id\":1}\n");
  ASSERT_TRUE(app->pumpUntil([&] { return app->dataOf(2) == "{\"id\":1}\n"; }));

  app->holdData(false);
  ASSERT_TRUE(app->pumpUntil([&] { return app->dataOf(1).size() == big.size(); }));
  EXPECT_EQ(app->dataOf(1), big);
}

class CliPipeServerTwoClientsTest : public CliPipeServerTest {
 protected:
  CliPipeServerTwoClientsTest() : CliPipeServerTest(CliPipeServerLimits{3000ms, 1 << 20, 1 << 20, 2}) {}
};

TEST_F(CliPipeServerTwoClientsTest, AClientPastTheLimitWaitsUntilAPlaceIsFree) {
  start();
  auto first = connect();
  auto second = connect();
  ASSERT_TRUE(app->pumpUntil([&] { return app->has("onOpen", 1) && app->has("onOpen", 2); }));
  auto third = connect();
  app->pumpUntil([] { return false; }, 100ms);  // time to be accepted, if it would
  EXPECT_FALSE(third->accepted());
  first->close();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 3));
  third->write("served\n");
  ASSERT_TRUE(app->pumpUntil([&] { return app->dataOf(3) == "served\n"; }));
}

class CliPipeServerStuckWorkerTest : public CliPipeServerTest {
 protected:
  CliPipeServerStuckWorkerTest() : CliPipeServerTest(CliPipeServerLimits{100ms, 1 << 20, 1 << 20}) {}
};

TEST_F(CliPipeServerStuckWorkerTest, AReaderThatEndsAfterTheStopStillDeliversItsClose) {
  start();
  auto client = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  pipes.holdCancellation(true);  // the client's read does not give up when cancelled
  EXPECT_EQ(app->call("stop"), MethodOutcome::success(nullptr));
  EXPECT_TRUE(logs.contains("[KorvelCLI] shutting down with control-pipe workers still running"));
  EXPECT_FALSE(app->has("onClose", 1));

  pipes.holdCancellation(false);
  // The window and the channel stay after a stop, so the late close reaches the app.
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));
  EXPECT_TRUE(pipes.waitForInstances(kPipe, 0, kLimit));
}

TEST_F(CliPipeServerStuckWorkerTest, AThreadThatOutlivesTheServerTouchesNothingOfIt) {
  std::vector<testing::AppCall> seen;
  {
    CliPipeServer doomed(*port, executor, CliPipeServerLimits{100ms, 1 << 20, 1 << 20});
    testing::LinkedEnds doomedMessenger{executor};
    doomed.RegisterChannel(doomedMessenger.runner());
    testing::CliAppFake doomedApp(doomedMessenger.app(), executor);
    ASSERT_EQ(doomedApp.call("start"), MethodOutcome::success(true));
    auto client = pipes.connect(kPipe).client;
    ASSERT_TRUE(client);
    client->write("pending\n");
    ASSERT_TRUE(doomedApp.pumpUntilCall("onData", 1));
    pipes.holdCancellation(true);  // the reader, waiting for more, does not give up
    doomed.Shutdown();
    EXPECT_TRUE(logs.contains("[KorvelCLI] shutting down with control-pipe workers still running"));
    seen = doomedApp.calls();
  }
  // The server is gone; its reader wakes now, ends, and must find nothing of it to touch.
  pipes.holdCancellation(false);
  EXPECT_TRUE(pipes.waitForInstances(kPipe, 0, kLimit));
  executor.runUntilIdle();
  EXPECT_EQ(seen.back(), (testing::AppCall{"onData", 1, "pending\n"}));
}

}  // namespace
}  // namespace korvel::runner
