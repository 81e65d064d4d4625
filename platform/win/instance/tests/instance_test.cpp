#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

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
    missing = port->findInstanceWindow("KorvelVPNMainWindow", "korvelvpn");
    found = port->findInstanceWindow("KorvelVPNMainWindow", "KorvelVPN");
    if (found) {
      restored = port->restoreAndForeground(*found);
      forwarded = port->forwardLinks(*found, {"korvelvpn://connect", "\xC3\xA9"});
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

TEST(LinuxInstancePortTest, NoRunningInstanceFindsNothing) {
  TempDir dir;
  auto port = makeLinuxInstancePort(dir.path());
  EXPECT_FALSE(port->findInstanceWindow("KorvelVPNMainWindow", "KorvelVPN"));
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
