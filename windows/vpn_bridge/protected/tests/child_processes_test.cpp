/*
 * Drives ChildProcesses against a simulated Windows host, where time is a virtual clock that moves
 * when a test advances it. A test sets nextRun to say how the next program behaves, makes a call,
 * then reads the launch records, the exit code and the captured log lines. Calls that wait for a
 * running tool go through onWorker, because the waiting thread needs another one to move the
 * clock. Starting or stopping an engine does not wait, so those calls stay on the test thread.
 */
#include "windows/vpn_bridge/protected/child_processes.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "lib/time/virtual_clock.h"
#include "platform/win/cmdline/command_line.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/process/sim_processes.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "platform/win/text/utf_conversion.h"
#include "windows/vpn_bridge/protected/tool_folder_trust.h"

namespace korvel::runner {
namespace {

namespace win = platform::win;
using namespace std::chrono_literals;
using win::sim::SimLaunch;
using win::sim::SimRun;

constexpr char kVpnFolder[] = "C:\\Program Files\\KorvelVPN\\vpn";
constexpr char kWireGuard[] = "C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe";
constexpr char kXray[] = "C:\\Program Files\\KorvelVPN\\vpn\\xray.exe";

class ChildProcessesTest : public ::testing::Test {
 protected:
  // The callbacks read nextRun when a program is launched, not here, so a test can change it
  // between launches. A name outside this list has no program behind it, which the missing.exe
  // case relies on.
  ChildProcessesTest() {
    for (const char* program : {"wireguard.exe", "xray.exe", "tun2socks.exe"}) {
      processes.addProgram(program, [this](const SimLaunch&) { return nextRun; });
    }
  }

  // Runs `call` on a worker thread, as the bridge does, while the clock moves `drive` on.
  template <class Call>
  auto onWorker(Call call, time::Duration drive) {
    const auto started = clock.now();
    auto future = std::async(std::launch::async, [&, call] {
      win::sim::SimWaits::WaitScope scope(waits);
      auto answer = call();
      // Read on the worker as soon as the call answers: a tool cut off after 10 s reports 10 s,
      // although the clock is driven on by 60 s.
      return std::make_pair(answer, clock.now() - started);
    });
    // The clock must not move before the worker is parked in its wait. Advanced too early, a 10 s
    // wait would count from the later time with nothing left to move the clock, and get would
    // block.
    waits.awaitParked(1, 2s);
    clock.advance(drive);
    return future.get();
  }

  // A tool call that starts, on a worker while the clock moves on.
  int runTool(const std::string& program, const std::vector<std::string>& arguments) {
    return onWorker([=, this] { return children.RunToolAndWait(program, arguments); }, 1s).first;
  }

  std::vector<win::sim::SimProcessRecord> launches() const { return processes.launches(); }

  // Declaration order matters: the host takes the clock, the facets and ports come from the host,
  // and children is given the ports, so each is built before its user and destroyed after it.
  time::VirtualClock clock;
  win::sim::SimHost host{clock};
  win::sim::SimProcesses& processes = host.facet<win::sim::SimProcesses>();
  win::sim::SimWaits& waits = host.facet<win::sim::SimWaits>();
  win::sim::SimFileSystem& fs = host.facet<win::sim::SimFileSystem>();
  std::unique_ptr<win::ProcessPort> processPort = win::makeSimProcessPort(host);
  std::unique_ptr<win::FilePort> files = win::makeSimFilePort(host);
  std::vector<std::string> lines;
  ChildProcesses children{{.processes = *processPort,
                           .files = *files,
                           .clock = clock,
                           .sleep = [this](time::Duration d) { waits.sleepFor(d); },
                           .log = [this](const std::string& line) { lines.push_back(line); }}};
  SimRun nextRun;
};

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  std::u16string commandLine;
};

class ToolCommandLines : public ChildProcessesTest, public ::testing::WithParamInterface<CommandLineCase> {};

// The line is compared as text and then argument by argument, with the program path as the first
// argument, so wrong quoting shows up as well as wrong splitting.
TEST_P(ToolCommandLines, ArriveExactlyAsGivenWhateverTheArgumentsHold) {
  EXPECT_EQ(runTool(kWireGuard, GetParam().arguments), 0);
  ASSERT_EQ(launches().size(), 1u);
  const auto launch = launches()[0].launch;
  EXPECT_EQ(launch.commandLine, GetParam().commandLine);
  std::vector<std::u16string> expected{u"C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe"};
  for (const auto& argument : GetParam().arguments) expected.push_back(win::strictUtf16FromUtf8(argument));
  EXPECT_EQ(launch.arguments, expected);
}

// The program path is quoted for its space, while arguments without one stay bare. In
// trailingBackslash the last backslash is doubled, since a single one would escape the closing
// quote and pull "next" into the same argument. In quote the inner quotes are escaped, so the text
// cannot split off a separate /installtunnelservice, and the empty argument is kept as a pair of
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Golden, ToolCommandLines,
    ::testing::Values(
        CommandLineCase{"install",
                        {"/installtunnelservice", "C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf"},
                        u"\"C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe\" /installtunnelservice "
                        u"C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf"},
        CommandLineCase{"uninstall",
                        {"/uninstalltunnelservice", "KorvelVPN"},
                        u"\"C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe\" /uninstalltunnelservice KorvelVPN"},
        CommandLineCase{"trailingBackslash",
                        {"C:\\Some Folder\\", "next"},
                        u"\"C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe\" \"C:\\Some Folder\\\\\" next"},
        CommandLineCase{"quote",
                        {"a\" /installtunnelservice \"b", ""},
                        u"\"C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe\" \"a\\\" /installtunnelservice \\\"b\" "
                        u"\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChildProcessesTest, AToolCallInheritsOnlyTheNullDeviceAndRunsHidden) {
  // Another inheritable handle the runner holds open is not passed on.
  auto other = processPort->openNullDevice(win::NullAccess::write, true);
  nextRun = {.exitCode = 3};
  EXPECT_EQ(runTool(kWireGuard, {"/x"}), 3);
  const auto launch = launches()[0].launch;
  // Output and error share the one write handle, so two handles are enough for three streams.
  EXPECT_EQ(launch.inheritedHandles, (std::vector<std::string>{"NUL read", "NUL write"}));
  EXPECT_EQ(launch.standardInput, "NUL read");
  EXPECT_EQ(launch.standardOutput, "NUL write");
  EXPECT_EQ(launch.standardError, "NUL write");
  EXPECT_TRUE(launch.hidden);
  // With no application name Windows takes the program from the command line, so the quotes around
  // a path with spaces decide which file runs.
  EXPECT_TRUE(launch.applicationName.empty());
}

TEST_F(ChildProcessesTest, AToolStillRunningAfterItsWaitIsEndedNotLeftBehind) {
  // No run time means the program does not end by itself.
  nextRun = {.exitCode = 0, .runsFor = std::nullopt};
  const auto [exit, took] = onWorker([this] { return children.RunToolAndWait(kWireGuard, {"/hang"}); }, 60s);
  // The caller's answer and the code the tool is ended with differ: 259 comes back from the call,
  // while the process record holds 1460.
  EXPECT_EQ(exit, 259);
  EXPECT_EQ(took, 10s);
  EXPECT_TRUE(processes.running().empty());
  EXPECT_TRUE(launches()[0].terminated);
  EXPECT_EQ(launches()[0].exitCode, 1460u);
  EXPECT_EQ(lines, (std::vector<std::string>{"WARNING: wireguard.exe still running after 10000 ms; ended"}));

  // One that ends in time is waited for.
  nextRun = {.exitCode = 0, .runsFor = 800ms};
  const auto [quick, quickTook] = onWorker([this] { return children.RunToolAndWait(kWireGuard, {}); }, 60s);
  EXPECT_EQ(quick, 0);
  EXPECT_EQ(quickTook, 800ms);
}

// The four calls fail for different reasons: no such program, an empty path, an argument that is
// not valid UTF-8, and a quote inside the program path, where the command line has no escape for
// it. They run without onWorker because no process starts and there is nothing to wait for.
TEST_F(ChildProcessesTest, AToolThatCannotStartOrBeExpressedAnswersMinusOne) {
  EXPECT_EQ(children.RunToolAndWait("C:\\Program Files\\KorvelVPN\\vpn\\missing.exe", {}), -1);
  EXPECT_EQ(children.RunToolAndWait("", {}), -1);
  EXPECT_EQ(children.RunToolAndWait(kWireGuard, {"bad \xFF utf-8"}), -1);
  EXPECT_EQ(children.RunToolAndWait("C:\\odd\"name\\wireguard.exe", {}), -1);
  EXPECT_EQ(launches().size(), 0u);
}

TEST_F(ChildProcessesTest, NothingRunsFromAFolderThatNonAdministratorsCanChange) {
  // The parent is marked, not the vpn folder itself; that must be enough to refuse what lies below
  // it.
  fs.setWritableByNonAdministrators("C:\\Program Files\\KorvelVPN", true);
  EXPECT_EQ(children.RunToolAndWait(kWireGuard, {}), -1);
  auto started = children.StartEngineProcess(kXray, {"run"}, kVpnFolder);
  EXPECT_FALSE(started.process);
  // An engine start reports the refusal as error 5 with no process, while a tool call answers -1;
  // each of the two adds its own log line.
  EXPECT_EQ(started.error, 5u);
  EXPECT_TRUE(launches().empty());
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("ERROR: refusing to run ") + kWireGuard +
                          ": its folder can be changed by users who are not administrators");
  EXPECT_FALSE(FolderIsTrusted(*files, kVpnFolder));
  EXPECT_TRUE(FolderIsTrusted(*files, "C:\\Program Files\\WireGuard"));
}

TEST_F(ChildProcessesTest, AnEngineRunsHiddenInTheRunnerJobAndEndsWithItOrWhenStopped) {
  nextRun = {.runsFor = std::nullopt};
  const std::string config = "C:\\ProgramData\\KorvelVPN\\Xray\\active_config.json";
  auto engine = children.StartEngineProcess(kXray, {"run", "-config", config}, kVpnFolder);
  ASSERT_TRUE(engine.process) << engine.error;
  auto adapter = children.StartEngineProcess("C:\\Program Files\\KorvelVPN\\vpn\\tun2socks.exe", {}, "").process;
  // A copy, taken while the engine runs, so the checks below do not depend on later changes to the
  // record.
  const auto record = *processes.find(engine.process->processId());
  EXPECT_EQ(record.launch.commandLine,
            u"\"C:\\Program Files\\KorvelVPN\\vpn\\xray.exe\" run -config "
            u"C:\\ProgramData\\KorvelVPN\\Xray\\active_config.json");
  EXPECT_EQ(record.launch.workingFolder, u"C:\\Program Files\\KorvelVPN\\vpn");
  EXPECT_TRUE(record.launch.inheritedHandles.empty());
  EXPECT_TRUE(record.launch.hidden);
  ASSERT_TRUE(record.job);
  EXPECT_EQ(processes.find(adapter->processId())->job, record.job);

  // Terminated processes end at once: nothing waits.
  const auto before = clock.now();
  // Both pointers are passed in to be emptied, so the caller keeps no handle to an ended process.
  children.StopEngineProcesses(adapter, engine.process);
  EXPECT_EQ(clock.now(), before);
  EXPECT_FALSE(adapter);
  EXPECT_FALSE(engine.process);
  EXPECT_TRUE(processes.running().empty());
}

TEST_F(ChildProcessesTest, TheRunnerJobIsMadeOnceAndKillsWhatItHoldsWhenItCloses) {
  nextRun = {.runsFor = std::nullopt};
  std::set<win::JobHandle*> seen;
  std::mutex seenLock;
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      // Called outside seenLock, which guards the set alone, so the six threads can really meet in
      // the first creation.
      auto* job = children.runnerJob().job();
      std::lock_guard lock(seenLock);
      seen.insert(job);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(seen.size(), 1u);

  {
    // A second ChildProcesses with a job of its own, so that leaving this block closes that job
    // while the fixture's children lives on.
    ChildProcesses runner({.processes = *processPort, .files = *files, .clock = clock, .sleep = {}, .log = {}});
    auto engine = runner.StartEngineProcess(kXray, {}, "");
    ASSERT_TRUE(engine.process);
    EXPECT_EQ(processes.running().size(), 1u);
  }
  // The runner ended: its job closed and took the engine with it.
  EXPECT_TRUE(processes.running().empty());
}

TEST_F(ChildProcessesTest, AnOperationsProcessesEndWithTheirJobsInOrder) {
  nextRun = {.runsFor = std::nullopt};
  TrackedProcessList list;
  // The processes are started through the port and given one job each, so they are outside the
  // runner job and can be ended through their own records.
  for (int i = 0; i < 2; ++i) {
    auto record = std::make_shared<TrackedProcess>();
    win::ProcessStartRequest request;
    request.commandLine = *win::buildCommandLine(u"C:\\Program Files\\KorvelVPN\\vpn\\tun2socks.exe", {});
    record->process = processPort->start(request).process;
    record->job = CreateKillOnCloseJob(*processPort);
    processPort->assign(*record->job, *record->process);
    list.processes.push_back(record);
  }
  // A record already marked as ended, with neither process nor job, stands first: the stop must
  // pass over its null pointers and still end the two behind it.
  auto ended = std::make_shared<TrackedProcess>();
  ended->ended = true;
  list.processes.insert(list.processes.begin(), ended);

  EXPECT_TRUE(children.StopOperationProcesses(list));
  EXPECT_TRUE(list.processes.empty());
  EXPECT_TRUE(processes.running().empty());
  for (const auto& launch : launches()) EXPECT_EQ(launch.exitCode, 1223u);
}

TEST_F(ChildProcessesTest, WireGuardIsFoundInTheVpnFolderFirstThenAtItsInstallPath) {
  auto secured = win::makeSimSecuredFilePort(host);
  EXPECT_EQ(FindWireGuardExe(*secured, kVpnFolder), "");
  // The install path is filled first, so the last check shows that the vpn folder wins when both
  // exist.
  fs.putFile(kStandardWireGuardExe, {});
  EXPECT_EQ(FindWireGuardExe(*secured, kVpnFolder), kStandardWireGuardExe);
  fs.addFolder(kWireGuard);  // any kind of entry counts
  EXPECT_EQ(FindWireGuardExe(*secured, kVpnFolder), kWireGuard);
}

}  // namespace
}  // namespace korvel::runner
