#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "lib/log/capture.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/win/instance/instance_port.h"
#include "platform/win/instance/sim_instance.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/window/sim_window_system.h"

namespace korvel::platform::win {
namespace {

constexpr const char* kMutex = "Local\\KorvelVPNDesktop";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-instance-XXXXXX").string();
    _path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(_path); }
  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

WindowHandle makeMainWindow(WindowSystem& windows) {
  windows.registerClass({"KorvelVPNMainWindow", [&windows](WindowHandle h, const WindowMessage& m) {
                           return windows.defaultProcedure(h, m);
                         }});
  return windows.createWindow({"KorvelVPNMainWindow", "KorvelVPN", window_style::kCaption, {0, 0, 400, 720}});
}

TEST(LinuxInstancePortTest, OneLockHolderPerDirectoryAndReleaseOnClose) {
  TempDir dir;
  auto first = makeLinuxInstancePort(dir.path());
  auto second = makeLinuxInstancePort(dir.path());
  auto held = first->createSessionMutex(kMutex);
  EXPECT_EQ(held.status, MutexStatus::created);
  EXPECT_EQ(second->createSessionMutex(kMutex).status, MutexStatus::alreadyExisted);
  held.handle.reset();
  EXPECT_EQ(second->createSessionMutex(kMutex).status, MutexStatus::created);
}

TEST(LinuxInstancePortTest, ASecondStartFindsRestoresAndForwardsThroughTheSocket) {
  TempDir dir;
  time::VirtualClock clock;
  sim::SimHost host(clock);
  toolkit::async::VirtualExecutor executor(clock);
  auto windows = makeSimWindowSystem(host, executor);
  const auto main = makeMainWindow(*windows);
  windows->showWindow(main, ShowCommand::minimize);

  auto first = makeLinuxInstancePort(dir.path());
  std::vector<std::string> received;
  auto service = first->serveHandOver(*windows, executor, [&](std::vector<std::string> args) { received = args; });
  ASSERT_NE(service, nullptr);
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "KorvelVPNDesktop.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::atomic<bool> done{false};
  std::optional<InstanceWindow> found, missing;
  bool restored = false, forwarded = false;
  std::thread second([&] {
    auto port = makeLinuxInstancePort(dir.path());
    missing = port->findInstanceWindow("KorvelVPNMainWindow", "korvelvpn", std::chrono::seconds(10));
    found = port->findInstanceWindow("KorvelVPNMainWindow", "KorvelVPN", std::chrono::seconds(10));
    if (found) {
      restored = port->restoreAndForeground(*found, std::chrono::seconds(10));
      forwarded = port->forwardLinks(*found, {"korvelvpn://connect", "\xC3\xA9"}, std::chrono::seconds(10));
    }
    done = true;
    executor.post([] {});  // wakes the pump
  });
  executor.pumpUntil([&] { return done.load(); }, std::chrono::seconds(20));
  second.join();

  EXPECT_FALSE(missing);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, main);
  EXPECT_TRUE(restored);
  EXPECT_TRUE(forwarded);
  EXPECT_EQ(received, (std::vector<std::string>{"korvelvpn://connect", "\xC3\xA9"}));
  const auto state = windows->windowInfo(main);
  EXPECT_TRUE(state->visible);
  EXPECT_FALSE(state->minimized);
  EXPECT_EQ(windows->foreground(), main);
}

// The first instance's side of the hand-over socket, with its main window, on a test executor.
class HandOverServiceTest : public ::testing::Test {
 protected:
  HandOverServiceTest() {
    main = makeMainWindow(*windows);
    service = first->serveHandOver(*windows, executor, [&](std::vector<std::string> args) { received.push_back(args); });
  }

  std::filesystem::path socketPath() const { return dir.path() / "KorvelVPNDesktop.sock"; }

  // A client of the socket that does not block (a burst must not wait for the UI thread).
  int connectWithoutWaiting() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath().c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Sends one request line as a raw client and answers the reply line.
  std::string ask(const std::string& line) {
    const int fd = connectWithoutWaiting();
    if (fd < 0) return "no connection";
    EXPECT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    std::string reply;
    executor.pumpUntil(
        [&] {
          char buffer[256];
          const auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
          if (n > 0) reply.append(buffer, static_cast<std::size_t>(n));
          return !reply.empty() && reply.back() == '\n';
        },
        std::chrono::seconds(10));
    ::close(fd);
    return reply;
  }

  TempDir dir;
  time::VirtualClock clock;
  sim::SimHost host{clock};
  toolkit::async::VirtualExecutor executor{clock};
  std::unique_ptr<WindowSystem> windows = makeSimWindowSystem(host, executor);
  WindowHandle main = 0;
  std::unique_ptr<InstancePort> first = makeLinuxInstancePort(dir.path());
  std::vector<std::vector<std::string>> received;
  std::unique_ptr<HandOverService> service;
};

TEST_F(HandOverServiceTest, ABurstOfLaterStartsWaitsInTheBacklog) {
  ASSERT_NE(service, nullptr);
  std::vector<int> clients;
  std::string refused;
  for (int i = 0; i < 256; ++i) {
    const int fd = connectWithoutWaiting();
    if (fd >= 0) {
      clients.push_back(fd);
    } else if (refused.empty()) {
      refused = "start " + std::to_string(i) + ": " + std::strerror(errno);
    }
  }
  EXPECT_EQ(refused, "");
  for (int fd : clients) ::close(fd);
}

TEST_F(HandOverServiceTest, AConnectionThatNeverSendsItsLineLosesItsPlaceAfterTwoSeconds) {
  ASSERT_NE(service, nullptr);
  const int fd = connectWithoutWaiting();
  ASSERT_GE(fd, 0);
  // Taken once the service has started its clock on it.
  ASSERT_TRUE(executor.pumpUntil([&] { return executor.pendingTimers() > 0; }, std::chrono::seconds(10)));
  char byte = 0;
  executor.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "still open";
  executor.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "closed by the service";
  ::close(fd);
}

TEST_F(HandOverServiceTest, RequestsOutsideTheReadersBoundsAreRefused) {
  ASSERT_NE(service, nullptr);
  const std::string window = std::to_string(main);
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "[";
  for (int i = 0; i < 600; ++i) deep += "]";
  struct Case {
    const char* what;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"nested past the bound", R"({"op":"links","window":)" + window + R"(,"arguments":)" + deep + "}\n"},
      {"a key given twice", R"({"op":"links","window":1,"window":)" + window + R"(,"arguments":["x"]})" "\n"},
      {"not UTF-8", R"({"op":"links","window":)" + window + R"(,"arguments":[")" "\xff" R"("]})" "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.line), "{\"ok\":false}\n") << c.what;
  }
  EXPECT_TRUE(received.empty());
  // A well-formed request still goes through.
  EXPECT_EQ(ask(R"({"op":"links","window":)" + window + R"(,"arguments":["korvelvpn://x"]})" "\n"), "{\"ok\":true}\n");
  EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"korvelvpn://x"}}));
}

// A link too long for a hand-over request is refused with a log line that gives its size
// and never its text, on the second start's side before anything is sent and on the running
// instance's side for a request line past the bound.
TEST_F(HandOverServiceTest, ALinkTooLongToHandOverIsRefusedWithItsSizeInTheLog) {
  ASSERT_NE(service, nullptr);
  log::ScopedLogCapture logs;
  const std::string link = "korvelvpn://connect#" + std::string(100000, 'k');
  std::atomic<bool> done{false};
  bool forwarded = true;
  std::thread second([&] {
    auto port = makeLinuxInstancePort(dir.path());
    forwarded = port->forwardLinks(InstanceWindow{main}, {link}, std::chrono::seconds(10));
    done = true;
    executor.post([] {});  // wakes the pump
  });
  executor.pumpUntil([&] { return done.load(); }, std::chrono::seconds(20));
  second.join();
  EXPECT_FALSE(forwarded);
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(logs.contains("[instance] links of 100020 bytes not handed over: a request holds at most 65536 bytes"))
      << ::testing::PrintToString(logs.formatted());

  const std::string tooLong = R"({"op":"links","window":)" + std::to_string(main) + R"(,"arguments":[")" +
                              std::string(70000, 'k') + "\"]}\n";
  EXPECT_EQ(ask(tooLong), "{\"ok\":false}\n");
  EXPECT_TRUE(logs.contains("[instance] hand-over request refused: longer than 65536 bytes"))
      << ::testing::PrintToString(logs.formatted());
  for (const std::string& line : logs.formatted()) EXPECT_EQ(line.find("kkkk"), std::string::npos) << line;

  // A link within the bound still goes through.
  const std::string fits = "korvelvpn://connect#" + std::string(60000, 'k');
  EXPECT_EQ(ask(R"({"op":"links","window":)" + std::to_string(main) + R"(,"arguments":[")" + fits + "\"]}\n"),
            "{\"ok\":true}\n");
  EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{fits}}));
}

TEST(LinuxInstancePortTest, NoRunningInstanceFindsNothing) {
  TempDir dir;
  auto port = makeLinuxInstancePort(dir.path());
  EXPECT_FALSE(port->findInstanceWindow("KorvelVPNMainWindow", "KorvelVPN", std::chrono::seconds(1)));
}

TEST(SimInstancePortTest, NamedMutexIsSharedThroughTheHostAndCanFail) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto port = makeSimInstancePort(host);
  auto first = port->createSessionMutex(kMutex);
  EXPECT_EQ(first.status, MutexStatus::created);
  auto again = makeSimInstancePort(host)->createSessionMutex(kMutex);
  EXPECT_EQ(again.status, MutexStatus::alreadyExisted);
  first.handle.reset();
  again.handle.reset();
  EXPECT_FALSE(host.facet<sim::SimNamedObjects>().exists(kMutex));
  host.facet<sim::SimNamedObjects>().failNextCreation();
  const auto failed = port->createSessionMutex(kMutex);
  EXPECT_EQ(failed.status, MutexStatus::failed);
  EXPECT_EQ(failed.handle, nullptr);
}

}  // namespace
}  // namespace korvel::platform::win
