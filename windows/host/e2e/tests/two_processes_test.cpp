// The real program, started twice as real processes on the offscreen platform, with its
// runtime directory and data folder in a temporary directory of the test's own, at the
// debug log level.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/fakes/app/fake_app_probe.h"
#include "testing/support/spawned_program.h"
#include "windows/host/e2e/tests/program_test_base.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>


namespace korvel::runner {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Program = korvel::testing::SpawnedProgram;

// The lines these tests wait for are the program's routine ones, logged at debug.
class TwoProcessesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    _env.push_back("KORVEL_LOG_LEVEL=debug");
  }
};

TEST_F(TwoProcessesTest, TheSecondStartHandsOverAndTheFirstEndsCleanlyOnTerminate) {
  Program first({kProgram, "--headless"}, _env);
  ASSERT_TRUE(first.started());
  // The app library was loaded, its entry asked the runner for the status, and the runner
  // answered it.
  ASSERT_TRUE(first.waitForOutput("[vpn_bridge] status answered: disconnected", 60s)) << first.output();

  Program second({kProgram, "korvelvpn://connect?from=e2e"}, _env);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.waitForExit(30s), std::optional<int>(0)) << second.output();
  EXPECT_NE(second.output().find("[runner] handed over to the running instance"), std::string::npos)
      << second.output();
  EXPECT_TRUE(first.waitForOutput("[host] hand-over: a later start forwarded 1 link(s)", 30s)) << first.output();

  // A link longer than a hand-over request holds is not taken: the later start says so and
  // fails, rather than claiming it handed the link over.
  Program third({kProgram, "korvelvpn://connect?pad=" + std::string(100 * 1024, 'a')}, _env);
  ASSERT_TRUE(third.started());
  EXPECT_EQ(third.waitForExit(30s), std::optional<int>(1)) << third.output();
  EXPECT_NE(third.output().find("[runner] the running instance did not take the link"), std::string::npos)
      << third.output();
  EXPECT_EQ(third.output().find("[runner] handed over to the running instance"), std::string::npos)
      << third.output();

  struct stat info {};
  ASSERT_EQ(::stat((_runtime / "KorvelVPNDesktop.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.waitForExit(60s), std::optional<int>(0)) << first.output();
  const auto& out = first.output();
  const std::vector<std::string> order = {"[host] shutdown: control pipe server", "[host] shutdown: installed programs",
                                          "[host] shutdown: reconnect hold", "[host] shutdown: vpn bridge",
                                          "[host] shutdown: engine", "[host] release: vpn bridge"};
  std::size_t at = 0;
  for (const auto& line : order) {
    const auto found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << out;
    at = found + line.size();
  }
  EXPECT_FALSE(fs::exists(_runtime / "KorvelVPNDesktop.sock"));
}

TEST_F(TwoProcessesTest, TheControlSocketCarriesBytesBetweenAClientAndTheApp) {
  Program first({kProgram, "--headless", testing::fakes::kFakeAppControlArgument}, _env);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.waitForOutput("[vpn_bridge] status answered: disconnected", 60s)) << first.output();
  // The app asked for the socket; it appears with the user's permissions alone.
  const fs::path socketPath = _runtime / "KorvelVPN.sock";
  int client = -1;
  for (auto end = std::chrono::steady_clock::now() + 30s; client < 0 && std::chrono::steady_clock::now() < end;) {
    if (fs::exists(socketPath)) {
      client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
      if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        client = -1;
      }
    }
    if (client < 0) std::this_thread::sleep_for(100ms);
  }
  ASSERT_GE(client, 0) << first.output();
  struct stat info {};
  ASSERT_EQ(::stat(socketPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string request = "{\"id\":1,\"cmd\":\"version\"}\n";
  ASSERT_EQ(::write(client, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  std::string echoed;
  for (auto end = std::chrono::steady_clock::now() + 30s;
       echoed.size() < request.size() && std::chrono::steady_clock::now() < end;) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[256];
    const auto n = ::read(client, buffer, sizeof buffer);
    if (n <= 0) break;
    echoed.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(echoed, request) << first.output();
  ::close(client);

  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.waitForExit(60s), std::optional<int>(0)) << first.output();
  EXPECT_FALSE(fs::exists(socketPath));
}

TEST_F(TwoProcessesTest, ASecondStartAgainstAStoppedFirstInstanceGivesUpInAboutFiveSeconds) {
  Program first({kProgram, "--headless"}, _env);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.waitForOutput("[vpn_bridge] status answered: disconnected", 60s)) << first.output();
  // Stopped, it holds its lock and its hand-over socket takes connections, but nothing answers.
  ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);

  Program second({kProgram, "korvelvpn://connect?from=e2e"}, _env);
  ASSERT_TRUE(second.started());
  // The search's own bound is about 5 s; 30 s leaves room for a busy machine.
  EXPECT_EQ(second.waitForExit(30s), std::optional<int>(1)) << second.output();
  EXPECT_NE(second.output().find("[runner] the running instance's window was not found"), std::string::npos)
      << second.output();

  ASSERT_EQ(::kill(first.pid(), SIGCONT), 0);
  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.waitForExit(60s), std::optional<int>(0)) << first.output();
}

TEST_F(TwoProcessesTest, ASecondStartWithoutARunningWindowGivesUpWithOne) {
  // A process that holds the instance lock but shows no window: the search finds nothing.
  const auto lock = _runtime / "KorvelVPNDesktop.lock";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    ::flock(fd, LOCK_EX);
    ::pause();
    ::_exit(0);
  }
  ::close(fd);
  // Wait until the holder has the lock (a try that fails means it does).
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    const int probe = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
    ::close(probe);
    if (held) break;
  }
  Program second({kProgram, "korvelvpn://lost"}, _env);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.waitForExit(60s), std::optional<int>(1)) << second.output();
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

}  // namespace
}  // namespace korvel::runner
