// The control pipe server on the real Linux control socket.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/win/pipe/linux_pipe_client.h"
#include "platform/win/pipe/linux_pipe_port.h"
#include "platform/win/pipe/tests/scratch_folder.h"
#include "windows/host/control_pipe/cli_pipe_server.h"
#include "windows/host/control_pipe/tests/cli_app_fake.h"

namespace korvel::runner {
namespace {

using namespace std::chrono_literals;
using platform::win::LinuxPipeClient;
using toolkit::channels::MethodOutcome;

constexpr auto kLimit = 10s;  // real time; only reached when something is broken

// Takes every descriptor the process may still open (under a lowered soft limit), so that
// the server's next accept fails with EMFILE; gives them back when it goes.
class DescriptorExhaustion {
 public:
  DescriptorExhaustion() {
    ::getrlimit(RLIMIT_NOFILE, &_saved);
    rlimit low = _saved;
    low.rlim_cur = std::min<rlim_t>(_saved.rlim_cur, openDescriptors() + 64);
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) _held.push_back(fd);
  }
  ~DescriptorExhaustion() {
    release(_held.size());
    ::setrlimit(RLIMIT_NOFILE, &_saved);
  }
  void release(std::size_t count) {
    for (; count > 0 && !_held.empty(); --count) {
      ::close(_held.back());
      _held.pop_back();
    }
  }

 private:
  static rlim_t openDescriptors() {
    rlim_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
      while (::readdir(dir) != nullptr) ++count;
      ::closedir(dir);
    }
    return count;
  }

  rlimit _saved{};
  std::vector<int> _held;
};

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

class CliPipeServerSocketTest : public ::testing::Test {
 protected:
  CliPipeServerSocketTest() {
    server.RegisterChannel(messenger.runner());
    app.emplace(messenger.app(), executor);
  }
  ~CliPipeServerSocketTest() override {
    server.Shutdown();
    app.reset();
  }

  void start() { ASSERT_EQ(app->call("start"), MethodOutcome::success(true)); }
  // For what no post announces (a log line of a pipe thread): checks between short pumps.
  bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      executor.pumpIo(20ms);
    }
    return true;
  }
  LinuxPipeClient connect() {
    auto client = LinuxPipeClient::connect(socketPath);
    if (!client) ADD_FAILURE() << "cannot connect to " << socketPath;
    return std::move(*client);
  }

  log::ScopedLogCapture logs;
  platform::win::testing::ScratchFolder scratch;
  std::filesystem::path folder = scratch.path() / "run";
  std::filesystem::path socketPath = folder / "KorvelVPN.sock";
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  testing::LinkedEnds messenger{executor};
  std::unique_ptr<platform::win::PipePort> port = platform::win::makeLinuxPipePort(socketPath);
  CliPipeServer server{*port, executor};
  std::optional<testing::CliAppFake> app;
};

TEST_F(CliPipeServerSocketTest, AClientTalksToTheAppOverTheSocket) {
  start();
  EXPECT_EQ(modeOf(socketPath) & 07777, 0600u);
  EXPECT_EQ(modeOf(folder) & 07777, 0700u);

  LinuxPipeClient client = connect();
  ASSERT_TRUE(client.write("{\"id\":1,\"method\":\"version\"}\n"));
  ASSERT_TRUE(app->pumpUntil([&] { return app->dataOf(1).size() == 28; }));
  EXPECT_EQ(app->callsOf(1).front().method, "onOpen");

  app->send(1, "{\"id\":\"1\",\"ok\":true}\n");
  EXPECT_EQ(client.readUntil([](const std::string& got) { return got.ends_with("\n"); }, kLimit),
            "{\"id\":\"1\",\"ok\":true}\n");

  client.close();
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));
  EXPECT_EQ(app->callsOf(1).back().method, "onClose");

  EXPECT_EQ(app->call("stop"), MethodOutcome::success(nullptr));
  EXPECT_FALSE(std::filesystem::exists(socketPath));
}

TEST_F(CliPipeServerSocketTest, ALargeWriteArrivesInChunksOfAtMost16384Bytes) {
  start();
  LinuxPipeClient client = connect();
  const std::string big(40000, 'b');
  ASSERT_TRUE(client.write(big));
  client.close();
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));
  std::vector<std::size_t> chunks;
  EXPECT_EQ(app->dataOf(1, &chunks), big);
  EXPECT_GE(chunks.size(), 3u);
  for (std::size_t size : chunks) EXPECT_LE(size, 16384u);
}

TEST_F(CliPipeServerSocketTest, ASecondServerOnTheSocketFailsCleanly) {
  start();
  testing::LinkedEnds otherMessenger{executor};
  auto otherPort = platform::win::makeLinuxPipePort(socketPath);
  CliPipeServer other(*otherPort, executor);
  other.RegisterChannel(otherMessenger.runner());
  testing::CliAppFake otherApp(otherMessenger.app(), executor);
  EXPECT_EQ(otherApp.call("start"),
            MethodOutcome::error("PIPE_UNAVAILABLE", "another KorvelVPN window already serves the control pipe"));

  LinuxPipeClient client = connect();  // the first server still serves
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  EXPECT_TRUE(otherApp.calls().empty());
  EXPECT_TRUE(std::filesystem::exists(socketPath));
}

TEST_F(CliPipeServerSocketTest, StopClosesAnIdleClientWithinTheBound) {
  start();
  LinuxPipeClient client = connect();
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  EXPECT_EQ(app->call("stop"), MethodOutcome::success(nullptr));
  EXPECT_FALSE(logs.contains("[KorvelCLI] shutting down with control-pipe workers still running"));
  EXPECT_TRUE(client.waitForClose(kLimit));
  EXPECT_FALSE(std::filesystem::exists(socketPath));
  start();  // and the socket can be served again
}

TEST_F(CliPipeServerSocketTest, AClientThatNeverReadsIsDropped) {
  start();
  LinuxPipeClient client = connect();
  client.setReceiveBuffer(65536);
  ASSERT_TRUE(app->pumpUntilCall("onOpen", 1));
  const std::string line(64 * 1024 - 1, 'n');
  for (int i = 0; i < 40; ++i) app->send(1, line + "\n");
  ASSERT_TRUE(app->pumpUntilCall("onClose", 1));
  EXPECT_TRUE(logs.contains("[KorvelCLI] dropping connection 1: it does not read what it is sent"));
  EXPECT_TRUE(client.waitForClose(kLimit));
}

TEST_F(CliPipeServerSocketTest, ABurstOfClientsThatConnectAndCloseLeavesTheSocketServing) {
  start();
  constexpr int kBurst = 5000;
  // Each client costs the server an accept and two threads: on a busy machine the burst and
  // the app's share of it take a while, so the bounds here are wide.
  constexpr auto kBurstLimit = std::chrono::seconds(60);
  for (int i = 0; i < kBurst; ++i) {
    auto client = LinuxPipeClient::connect(socketPath, kBurstLimit);
    ASSERT_TRUE(client) << "client " << i << " of the burst found no server";
    client->close();
    if (i % 64 == 0) executor.runUntilIdle();  // the app takes its calls as they come
  }
  auto last = LinuxPipeClient::connect(socketPath, kBurstLimit);
  ASSERT_TRUE(last) << "no server after the burst";
  ASSERT_TRUE(last->write("still served\n"));
  ASSERT_TRUE(app->pumpUntil([&] { return app->dataOf(kBurst + 1) == "still served\n"; }, kBurstLimit))
      << logs.formatted().size() << " log lines; last calls: " << app->calls().size();
  EXPECT_TRUE(std::filesystem::exists(socketPath));
}

TEST_F(CliPipeServerSocketTest, RunningOutOfDescriptorsPausesAcceptingWithoutEndingIt) {
  start();
  std::optional<LinuxPipeClient> waiting;
  {
    DescriptorExhaustion exhausted;
    exhausted.release(1);  // the client's own socket
    waiting = LinuxPipeClient::connect(socketPath, kLimit);
    ASSERT_TRUE(waiting);
    // The server has no descriptor to take the client with.
    ASSERT_TRUE(eventually([&] { return logs.containsFragment("could not accept a client"); }))
        << ::testing::PrintToString(logs.formatted());
    EXPECT_TRUE(std::filesystem::exists(socketPath));
  }
  // With descriptors again the waiting client is taken, and later ones too.
  ASSERT_TRUE(waiting->write("waited\n"));
  ASSERT_TRUE(app->pumpUntil([&] { return app->dataOf(1) == "waited\n"; }));
  LinuxPipeClient next = connect();
  ASSERT_TRUE(next.write("next\n"));
  ASSERT_TRUE(app->pumpUntil([&] { return app->dataOf(2) == "next\n"; }));
}

}  // namespace
}  // namespace korvel::runner
