#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/toolkit/channels/channel_errors.h"
#include "platform/win/shell/shell_port.h"
#include "platform/win/shell/sim_shell.h"
#include "windows/host/login/tests/channel_harness.h"
#include "windows/host/programs/installed_programs.h"
#include "windows/host/programs/launchable_programs.h"

namespace korvel::runner {
namespace {

namespace win = platform::win;
namespace sim = platform::win::sim;
using namespace std::chrono_literals;
using toolkit::channels::Bytes;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodOutcome;

const std::string kCommon = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
const std::string kUser = "C:\\Users\\alice\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";

EncodableMap program(const std::string& path, const std::string& label) {
  return EncodableMap{{"packageName", path}, {"label", label}};
}

// A gate a test closes to hold the worker inside a shell call.
class Gate {
 public:
  void hold(const char* call) {
    std::unique_lock lock(_mutex);
    if (_call != call || _opened) {
      return;
    }
    _entered = true;
    _changed.notify_all();
    _changed.wait(lock, [&] { return _opened; });
  }
  void close(std::string call) {
    std::lock_guard lock(_mutex);
    _call = std::move(call);
  }
  bool waitEntered() {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, 10s, [&] { return _entered; });
  }
  void open() {
    std::lock_guard lock(_mutex);
    _opened = true;
    _changed.notify_all();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  std::string _call;
  bool _entered = false;
  bool _opened = false;
};

class InstalledProgramsTest : public testing::RunnerChannelTest {
 protected:
  InstalledProgramsTest() : RunnerChannelTest(kInstalledAppsChannel) {
    shell().setKnownFolder(win::KnownFolder::commonPrograms, kCommon);
    shell().setKnownFolder(win::KnownFolder::programs, kUser);
    shell().setKnownFolder(win::KnownFolder::windows, "C:\\Windows");
    shell().setEnvironment("ProgramFiles", "C:\\Program Files");
    shell().addFolder(kCommon);
    shell().addFolder(kUser);
    shell().setCallHook([this](const char* call) { gate.hold(call); });
  }
  ~InstalledProgramsTest() override {
    gate.open();
    if (programs) {
      programs->ShutdownInstalledPrograms();
      waitForWorkerEnd();
    }
  }

  sim::SimShell& shell() { return host.facet<sim::SimShell>(); }

  void start(InstalledProgramsOptions options = {}) {
    programs = std::make_unique<InstalledPrograms>(win::makeSimShellPort(host), executor, std::move(options));
    programs->RegisterInstalledProgramsChannel(messenger);
  }

  // Replies come from the worker through the hidden window: wait (real time) for the post.
  MethodOutcome callAndWait(const std::string& method, EncodableValue arguments = {}) {
    auto outcome = invoke(method, std::move(arguments));
    executor.pumpUntil([&] { return outcome.isReady(); }, 10000ms);
    EXPECT_TRUE(outcome.isReady()) << method;
    return outcome.isReady() ? outcome.value() : MethodOutcome::noHandler();
  }

  void waitForWorkerEnd() {
    auto until = std::chrono::steady_clock::now() + 10s;
    // Posted deliveries hold the shared state too: run them as the UI thread would.
    while (programs->workerAlive() && std::chrono::steady_clock::now() < until) {
      executor.runUntilIdle();
      std::this_thread::yield();
    }
    EXPECT_FALSE(programs->workerAlive());
  }

  static std::pair<int, int> pngSize(const MethodOutcome& outcome) {
    const auto* bytes = outcome.value().getIf<Bytes>();
    if (bytes == nullptr) {
      return {0, 0};
    }
    QImage image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()), "PNG");
    return {image.width(), image.height()};
  }

  Gate gate;
  std::unique_ptr<InstalledPrograms> programs;
};

TEST_F(InstalledProgramsTest, ListsShortcutsAndRunningProgramsWithTheirRules) {
  const std::string tool = "C:\\Program Files\\Tool\\tool.exe";
  shell().addProgram(tool, {.description = "Tool Description"});
  shell().addProgram("C:\\Program Files\\Tool\\unins000.exe", {});
  shell().addProgram("C:\\Program Files\\Editor\\Editor.exe", {.description = "Editor by file"});
  shell().addProgram("C:\\Games\\game.exe", {.description = ""});
  shell().addProgram("C:\\Games\\Described.exe", {.description = "Described Game"});
  shell().addProgram("C:\\Windows\\System32\\svchost.exe", {.description = "Host"});
  shell().addFile("C:\\Program Files\\Tool\\manual.chm");

  shell().addShortcut(kCommon + "\\Tool\\Tool.lnk", "%ProgramFiles%\\Tool\\tool.exe");
  shell().addShortcut(kUser + "\\My Tool.lnk", tool);                        // all users' name wins
  shell().addShortcut(kUser + "\\Tool Upper.lnk", "C:\\PROGRAM FILES\\TOOL\\TOOL.EXE");  // same key
  shell().addShortcut(kCommon + "\\Tool\\Uninstall Tool.lnk", "C:\\Program Files\\Tool\\unins000.exe");
  shell().addShortcut(kCommon + "\\Tool\\HELP Center.lnk", tool);
  shell().addShortcut(kCommon + "\\Tool\\ReadMe.lnk", tool);
  shell().addShortcut(kCommon + "\\Tool\\\xD0\xA3\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xB8\xD1\x82\xD1\x8C.lnk", tool);
  shell().addShortcut(kCommon + "\\Tool\\Manual.lnk", "C:\\Program Files\\Tool\\manual.chm");
  shell().addShortcut(kCommon + "\\Gone.lnk", "C:\\Program Files\\Gone\\gone.exe");
  shell().addShortcut(kCommon + "\\Broken.lnk", std::nullopt);
  shell().addShortcut(kCommon + "\\Editor.LNK", "C:\\Program Files\\Editor\\Editor.exe");
  shell().addFile(kCommon + "\\notes.txt");

  shell().addProcess(4, "C:\\Windows\\System32\\svchost.exe");
  shell().addProcess(10, tool);
  shell().addProcess(11, "C:\\Games\\game.exe");
  shell().addProcess(12, "C:\\Games\\Described.exe");
  shell().addProcess(13, std::nullopt);  // cannot be opened
  shell().addProcess(14, "C:\\Program Files\\Editor\\Editor.exe");
  start();

  auto outcome = callAndWait("getLaunchableApps");
  EXPECT_EQ(outcome, MethodOutcome::success(EncodableList{
                         program("C:\\Games\\Described.exe", "Described Game"),
                         program("C:\\Games\\game.exe", "game"),
                         program("C:\\Program Files\\Editor\\Editor.exe", "Editor"),
                         program("C:\\Program Files\\Tool\\tool.exe", "Tool"),
                     }))
      << outcome.debugString();
}

TEST_F(InstalledProgramsTest, ExclusionRule) {
  auto port = win::makeSimShellPort(host);
  shell().addProgram("C:\\Apps\\app.exe", {});
  struct Case {
    std::string label;
    std::string target;
    bool excluded;
  };
  const std::vector<Case> cases = {
      {"App", "C:\\Apps\\app.exe", false},
      {"App", "C:\\APPS\\APP.EXE", false},
      {"UNINSTALL App", "C:\\Apps\\app.exe", true},
      {"Reinstaller (unins)", "C:\\Apps\\app.exe", true},
      {"App Help", "C:\\Apps\\app.exe", true},
      {"README first", "C:\\Apps\\app.exe", true},
      {"\xD0\xA3\xD0\x94\xD0\x90\xD0\x9B\xD0\x98\xD0\xA2\xD0\xAC", "C:\\Apps\\app.exe", true},
      {"Helper", "C:\\Apps\\app.exe", true},
      {"App", "C:\\Apps\\app.exe.lnk", true},
      {"App", "C:\\Apps\\missing.exe", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsExcludedProgram(*port, c.label, c.target), c.excluded) << c.label << " " << c.target;
  }
}

TEST_F(InstalledProgramsTest, WalkIsBoundedAndSkipsWhatItCannotEnter) {
  shell().addProgram("C:\\Apps\\a.exe", {});
  shell().addProgram("C:\\Apps\\b.exe", {});
  shell().addProgram("C:\\Apps\\c.exe", {});
  // 3999 other entries, then the shortcut as the 4000th: listed.
  for (int i = 0; i < 3999; ++i) {
    shell().addFile(kCommon + "\\f" + std::to_string(10000 + i) + ".txt");
  }
  shell().addShortcut(kCommon + "\\zz.lnk", "C:\\Apps\\a.exe");
  // The per-user tree: one entry too many before its shortcut.
  for (int i = 0; i < 4000; ++i) {
    shell().addFile(kUser + "\\f" + std::to_string(10000 + i) + ".txt");
  }
  shell().addShortcut(kUser + "\\zz.lnk", "C:\\Apps\\b.exe");
  auto port = win::makeSimShellPort(host);
  ProgramMap found;
  ScanStartMenuFolder(*port, kCommon, found);
  ScanStartMenuFolder(*port, kUser, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.begin()->second.path, "C:\\Apps\\a.exe");

  // A folder that denies access is skipped; a failing one ends its walk; links are not followed.
  const std::string other = "C:\\Menu";
  shell().addShortcut(other + "\\a\\A.lnk", "C:\\Apps\\a.exe");
  shell().addShortcut(other + "\\b\\B.lnk", "C:\\Apps\\b.exe");
  shell().addShortcut(other + "\\c\\C.lnk", "C:\\Apps\\c.exe");
  shell().addFolderLink(other + "\\d");
  shell().denyAccess(other + "\\a");
  shell().failWalkAt(other + "\\c");
  found.clear();
  ScanStartMenuFolder(*port, other, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.begin()->second.label, "B");
}

TEST_F(InstalledProgramsTest, IconsComeAsPngOfTheClampedSize) {
  const std::string tool = "C:\\Program Files\\Tool\\tool.exe";
  shell().addProgram(tool, {.iconColor = 0xFF2060A0});
  shell().addProgram("C:\\Apps\\plain.exe", {.iconColor = 0xFF00FF00, .extractorFails = true});
  start();
  struct Case {
    EncodableValue arguments;
    std::pair<int, int> size;
  };
  const std::vector<Case> cases = {
      {EncodableMap{{"packageName", tool}, {"size", 8}}, {16, 16}},
      {EncodableMap{{"packageName", tool}, {"size", 1000}}, {256, 256}},
      {EncodableMap{{"packageName", tool}, {"size", 64}}, {64, 64}},
      {EncodableMap{{"packageName", tool}, {"size", "64"}}, {48, 48}},
      {EncodableMap{{"packageName", tool}, {"size", std::int64_t{64}}}, {48, 48}},
      {EncodableMap{{"packageName", tool}}, {48, 48}},
      {EncodableMap{{"packageName", "C:\\Apps\\plain.exe"}, {"size", 64}}, {32, 32}},  // the shell's own icon
  };
  for (const auto& c : cases) {
    auto outcome = callAndWait("getAppIcon", c.arguments);
    ASSERT_TRUE(outcome.isSuccess()) << outcome.debugString();
    EXPECT_EQ(pngSize(outcome), c.size) << c.arguments.debugString();
  }
  EXPECT_EQ(callAndWait("getAppIcon", EncodableMap{{"packageName", "C:\\nothing.exe"}}), MethodOutcome::success());
  shell().failPngEncoding(true);
  EXPECT_EQ(callAndWait("getAppIcon", EncodableMap{{"packageName", tool}}), MethodOutcome::success());
}

TEST_F(InstalledProgramsTest, IconWithoutAUsablePathRepliesNullAtOnce) {
  int started = 0;
  start({.startThread = [&](std::function<void()> fn) {
    ++started;
    std::thread(std::move(fn)).detach();
  }});
  for (const EncodableValue& arguments :
       {EncodableValue(EncodableMap{{"packageName", ""}}), EncodableValue(EncodableMap{{"packageName", 5}}),
        EncodableValue(EncodableMap{}), EncodableValue(EncodableList{"C:\\Apps\\a.exe"}), EncodableValue()}) {
    EXPECT_EQ(call("getAppIcon", arguments), MethodOutcome::success()) << arguments.debugString();
  }
  EXPECT_EQ(started, 0);
  EXPECT_EQ(call("getInstalledApps"), MethodOutcome::notImplemented());
}

TEST_F(InstalledProgramsTest, WithoutAHiddenWindowJobsRunOnTheUiThread) {
  shell().addProgram("C:\\Apps\\a.exe", {});
  shell().addShortcut(kCommon + "\\A.lnk", "C:\\Apps\\a.exe");
  int started = 0;
  start({.startThread = [&](std::function<void()>) { ++started; }, .makeHiddenWindow = false});
  EXPECT_EQ(call("getLaunchableApps"), MethodOutcome::success(EncodableList{program("C:\\Apps\\a.exe", "A")}));
  EXPECT_EQ(started, 0);
}

TEST_F(InstalledProgramsTest, AFailedWorkerStartAnswersTheQueuedJobsAndIsRetried) {
  int attempts = 0;
  start({.startThread = [&](std::function<void()> fn) {
    if (++attempts == 1) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no threads");
    }
    std::thread(std::move(fn)).detach();
  }});
  auto first = call("getLaunchableApps");
  EXPECT_TRUE(first.isError());
  EXPECT_EQ(first.errorCode(), "WORKER_START_FAILED");
  EXPECT_NE(first.errorMessage().value_or("").find("no threads"), std::string::npos);
  EXPECT_EQ(callAndWait("getLaunchableApps"), MethodOutcome::success(EncodableList{}));
  EXPECT_EQ(attempts, 2);
}

TEST_F(InstalledProgramsTest, ShutdownWhileTheWorkerRuns) {
  const std::string tool = "C:\\Program Files\\Tool\\tool.exe";
  shell().addProgram(tool, {.iconColor = 0xFF2060A0});
  gate.close("knownFolderPath");
  start();

  // The icon finishes; the list job then holds the worker; one more waits in the queue.
  auto icon = invoke("getAppIcon", EncodableMap{{"packageName", tool}});
  auto running = invoke("getLaunchableApps");
  ASSERT_TRUE(gate.waitEntered());
  auto queued = invoke("getLaunchableApps");
  EXPECT_FALSE(queued.isReady());

  programs->ShutdownInstalledPrograms();
  executor.runUntilIdle();
  // Finished results are still delivered; queued jobs are refused.
  ASSERT_TRUE(icon.isReady());
  EXPECT_TRUE(icon.value().value().is<Bytes>());
  ASSERT_TRUE(queued.isReady());
  EXPECT_EQ(queued.value(), MethodOutcome::error("SHUTTING_DOWN", "The window is closing"));
  // After the shutdown the channel is gone.
  EXPECT_EQ(call("getLaunchableApps"), MethodOutcome::noHandler());

  // The running job ends without a reply of its own and the worker ends with it.
  gate.open();
  waitForWorkerEnd();
  executor.runUntilIdle();
  ASSERT_TRUE(running.isReady());
  EXPECT_EQ(running.value().errorCode(), toolkit::channels::errors::kUnanswered);
}

}  // namespace
}  // namespace korvel::runner
