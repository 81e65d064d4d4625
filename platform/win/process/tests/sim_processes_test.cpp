/*
 * Exercises the simulated process port from the outside: programs are started, waited for and
 * ended through the port, and the outcome is read back from its answers and from the launch
 * records in SimProcesses. The fixture builds one host on a virtual clock, and the port and the
 * tests share that host's facets. A test usually describes the next program in nextRun, starts it,
 * then moves time itself or through onWorker when the call under test blocks. Command-line
 * building is checked by what arrives at the program, and two tests bring in the simulated service
 * manager to observe side effects and polling.
 */
#include "platform/win/process/sim_processes.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/win/cmdline/command_line.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/services/sim_service_manager.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"

namespace korvel::platform::win::sim {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::u16string>;

const std::u16string kTool = u"C:\\Program Files\\KorvelVPN\\vpn\\amneziawg.exe";

class SimProcessesTest : public ::testing::Test {
 protected:
  // The handler returns nextRun as it stands when it is called, so a test fills nextRun before it
  // calls start.
  SimProcessesTest() {
    processes.addProgram("amneziawg.exe", [this](const SimLaunch&) { return nextRun; });
  }

  // The optional is dereferenced unchecked: kTool is neither empty nor holds a quote, the two
  // cases buildCommandLine is expected to refuse.
  ProcessStartRequest requestFor(const Args& arguments) {
    ProcessStartRequest request;
    request.applicationName = kTool;
    request.commandLine = *buildCommandLine(kTool, arguments);
    return request;
  }

  // Runs `call` on a worker thread (as the runner's bridge does) and drives the clock
  // while it blocks; answers what the call answered and the virtual time it took.
  template <class Call>
  auto onWorker(Call call, time::Duration drive) {
    // Read before the worker exists. Nothing moves the clock until the worker has parked, so the
    // difference is the virtual time spent in `call`.
    auto started = clock.now();
    auto future = std::async(std::launch::async, [&, call] {
      SimWaits::WaitScope scope(waits);
      auto answer = call();
      return std::make_pair(answer, clock.now() - started);
    });
    // Parking must come before the advance. If the clock moved first, the worker would begin its
    // wait at the later time, and future.get() would block with nobody left to move the clock.
    waits.awaitParked(1, 2s);
    clock.advance(drive);
    return future.get();
  }

  // Declaration order matters: the host takes the clock, the two references come out of the host,
  // and the port is made over it. Destruction runs the other way, so the port goes before the host
  // and the clock.
  time::VirtualClock clock;
  SimHost host{clock};
  SimProcesses& processes = host.facet<SimProcesses>();
  SimWaits& waits = host.facet<SimWaits>();
  std::unique_ptr<ProcessPort> port = makeSimProcessPort(host);
  SimRun nextRun;
};

// `name` becomes the suffix of the generated test's name, so it must be unique and made of
// characters gtest accepts there.
struct ArgumentCase {
  const char* name;
  Args arguments;
};

class CommandLineReachesTheProgram : public SimProcessesTest,
                                     public ::testing::WithParamInterface<ArgumentCase> {};

// The program sees its own path as argument zero, hence kTool in front of the expected list. The
// launch records the name the program was registered under, not the full path.
TEST_P(CommandLineReachesTheProgram, ArgumentsArriveExactlyAsGiven) {
  auto started = port->start(requestFor(GetParam().arguments));
  ASSERT_TRUE(started.process);
  const auto launch = processes.find(started.process->processId())->launch;
  Args expected{kTool};
  expected.insert(expected.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  EXPECT_EQ(launch.arguments, expected);
  EXPECT_EQ(launch.program, "amneziawg.exe");
}

// Each case targets one quoting rule. The embedded quotes must stay text inside a single argument
// instead of opening a second one, and the empty argument must survive as an argument of its own,
// giving three entries with kTool.
INSTANTIATE_TEST_SUITE_P(
    Golden, CommandLineReachesTheProgram,
    ::testing::Values(
        ArgumentCase{"Uninstall", {u"/uninstalltunnelservice", u"KorvelVPN-AWG"}},
        ArgumentCase{"PathWithBlanks", {u"/installtunnelservice", u"C:\\ProgramData\\Korvel VPN\\AWG2\\KorvelVPN-AWG.conf"}},
        // A folder argument ending in a backslash must not swallow the quote that closes it.
        ArgumentCase{"TrailingBackslash", {u"--dir", u"C:\\Program Files\\KorvelVPN\\vpn\\", u"--next"}},
        ArgumentCase{"QuoteCannotAddAnArgument", {u"name\" /installtunnelservice \"C:\\evil.conf"}},
        ArgumentCase{"EmptyArgument", {u"", u"x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildCommandLineTest, RefusesAProgramTheRulesCannotCarry) {
  EXPECT_FALSE(buildCommandLine(u"", {}).has_value());
  EXPECT_FALSE(buildCommandLine(u"C:\\a\".exe", {}).has_value());
  // The program path is quoted even without blanks, while arguments that need no quoting stay
  // bare.
  EXPECT_EQ(buildCommandLine(u"C:\\vpn\\tapctl.exe", {u"delete", u"KorvelVPN-OVPN"}),
            u"\"C:\\vpn\\tapctl.exe\" delete KorvelVPN-OVPN");
}

// These requests leave applicationName unset, so the program has to be found from the first,
// quoted part of the command line.
TEST_F(SimProcessesTest, TheProgramIsChosenByFileNameWhateverItsCaseAndAnUnknownOneIsNotFound) {
  ProcessStartRequest byCommandLine;
  byCommandLine.commandLine = u"\"C:\\VPN\\AmneziaWG.EXE\" /x";
  EXPECT_TRUE(port->start(byCommandLine).process);

  ProcessStartRequest unknown;
  unknown.commandLine = u"\"C:\\vpn\\wstunnel.exe\" client";
  EXPECT_EQ(port->start(unknown).error, code(Win32Error::fileNotFound));

  // A planted start failure wins over the registered program: the same request succeeded a few
  // lines earlier.
  processes.failStart("amneziawg.exe", code(Win32Error::accessDenied));
  EXPECT_EQ(port->start(byCommandLine).error, code(Win32Error::accessDenied));
}

TEST_F(SimProcessesTest, TheChildInheritsOnlyWhatTheRequestAllows) {
  auto input = port->openNullDevice(NullAccess::read, true);
  auto output = port->openNullDevice(NullAccess::write, true);
  auto stray = port->openNullDevice(NullAccess::write, true);  // e.g. another worker's handle
  auto privateOne = port->openNullDevice(NullAccess::write, false);

  auto request = requestFor({});
  request.standardHandles = {input.handle.get(), output.handle.get(), output.handle.get()};
  // Dereferences the started process unchecked, so it suits only requests that are expected to
  // start; the refused one at the end calls start directly.
  const auto inherited = [&](const ProcessStartRequest& r) {
    return processes.find(port->start(r).process->processId())->launch.inheritedHandles;
  };

  EXPECT_TRUE(inherited(request).empty());  // no inheritance at all
  request.inheritHandles = true;
  EXPECT_EQ(inherited(request), (std::vector<std::string>{"NUL read", "NUL write", "NUL write"}));  // leaks the stray one
  // The explicit list narrows inheritance to two handles: the stray one drops out, and output
  // appears once although it serves as both standard output and standard error.
  request.inheritOnly = std::vector<const NullDevice*>{input.handle.get(), output.handle.get()};
  const auto listed = processes.find(port->start(request).process->processId())->launch;
  EXPECT_EQ(listed.inheritedHandles, (std::vector<std::string>{"NUL read", "NUL write"}));
  EXPECT_EQ(listed.standardInput, "NUL read");
  EXPECT_EQ(listed.standardError, "NUL write");

  // A handle opened as not inheritable may not appear in the list; the start is refused instead of
  // the handle being left out.
  request.inheritOnly = std::vector<const NullDevice*>{input.handle.get(), privateOne.handle.get()};
  EXPECT_EQ(port->start(request).error, code(Win32Error::invalidParameter));
}

TEST_F(SimProcessesTest, AWaitEndsWhenTheProgramEndsOnVirtualTime) {
  nextRun = {.exitCode = 2, .runsFor = 1500ms, .printed = "removed"};
  auto started = port->start(requestFor({}));
  auto& process = *started.process;
  // The clock is driven 60 s, past both the 1.5 s run and the 30 s limit, yet the wait must report
  // 1.5 s because it ends at the program's own instant.
  const auto [result, took] = onWorker([&] { return port->wait(process, 30s); }, 60s);
  EXPECT_EQ(result.outcome, WaitOutcome::ended);
  EXPECT_EQ(took, 1500ms);
  EXPECT_EQ(port->exitCode(process).exitCode, 2u);
  EXPECT_EQ(processes.find(process.processId())->printed, "removed");
}

TEST_F(SimProcessesTest, AToolStillRunningAtItsTimeOutIsTerminatedInsideTheJob) {
  nextRun = {.exitCode = 0, .runsFor = std::nullopt};
  auto job = port->createJob();
  ASSERT_EQ(port->setKillOnClose(*job.job), 0u);
  auto started = port->start(requestFor({}));
  ASSERT_EQ(port->assign(*job.job, *started.process), 0u);

  const auto [result, took] = onWorker([&] { return port->wait(*started.process, 10000ms); }, 60s);
  EXPECT_EQ(result.outcome, WaitOutcome::timedOut);
  EXPECT_EQ(took, 10s);
  // A timed-out wait changes nothing about the process: it still runs and still counts in its job
  // until terminateJob is called.
  EXPECT_EQ(port->exitCode(*started.process).exitCode, kStillActive);
  EXPECT_EQ(port->activeProcesses(*job.job).activeProcesses, 1u);

  EXPECT_EQ(port->terminateJob(*job.job, code(Win32Error::cancelled)), 0u);
  EXPECT_EQ(port->activeProcesses(*job.job).activeProcesses, 0u);
  // The code handed to terminateJob becomes the exit code of the processes in the job; cancelled
  // is 1223.
  EXPECT_EQ(port->exitCode(*started.process).exitCode, 1223u);
  // Ended already: the system refuses a second terminate.
  EXPECT_EQ(port->terminate(*started.process, 1460), code(Win32Error::accessDenied));
}

TEST_F(SimProcessesTest, ClosingAKillOnCloseJobEndsItsProcessesAndAPlainJobDoesNot) {
  nextRun = {.runsFor = std::nullopt};
  auto killing = port->createJob();
  port->setKillOnClose(*killing.job);
  auto plain = port->createJob();
  auto first = port->start(requestFor({}));
  auto second = port->start(requestFor({}));
  port->assign(*killing.job, *first.process);
  port->assign(*plain.job, *second.process);
  // Resetting the handles closes both jobs. Only the one marked kill-on-close takes its process
  // along, so the second process is the only one still running.
  killing.job.reset();
  plain.job.reset();
  EXPECT_EQ(processes.running(), (std::vector<std::uint32_t>{second.process->processId()}));
  EXPECT_TRUE(processes.find(first.process->processId())->terminated);
}

TEST_F(SimProcessesTest, AProgramThatEndsItselfLeavesItsEffectAndATerminatedOneDoesNot) {
  auto& scm = host.facet<SimServiceManager>();
  scm.put(u"AmneziaWGTunnel$KorvelVPN-AWG", ServiceState::stopped);
  nextRun = {.runsFor = 200ms, .atExit = [&scm] { scm.remove(u"AmneziaWGTunnel$KorvelVPN-AWG"); }};
  auto terminated = port->start(requestFor({}));
  port->terminate(*terminated.process, 1460);
  // Goes well past the 200 ms at which the terminated program would have ended, so an exit effect
  // left scheduled would show up as a missing service.
  clock.advance(1s);
  EXPECT_TRUE(scm.find(u"AmneziaWGTunnel$KorvelVPN-AWG").has_value());
  auto ended = port->start(requestFor({}));
  clock.advance(1s);
  EXPECT_FALSE(scm.find(u"AmneziaWGTunnel$KorvelVPN-AWG").has_value());
}

// A worker that polls every 250 ms sees each poll at its own virtual instant, however far
// the test advances the clock at once.
TEST_F(SimProcessesTest, APollingWorkerSeesEveryPollAtItsOwnInstant) {
  auto& scm = host.facet<SimServiceManager>();
  auto services = makeServicePortOver(scm);
  scm.play(u"WireGuardTunnel$KorvelVPN", {SimServiceManager::becomes(0ms, ServiceState::startPending),
                                           SimServiceManager::becomes(600ms, ServiceState::running)});
  const auto poll = [&] {
    std::vector<std::uint32_t> states;
    // Sixty polls 250 ms apart span 15 s, the same stretch the test drives the clock, so the loop
    // ends even if the service never reaches running.
    for (int i = 0; i < 60; ++i) {
      auto manager = services->openManager(ManagerAccess::connect);
      auto service = services->openService(*manager.handle, u"WireGuardTunnel$KorvelVPN", ServiceAccess::queryStatus);
      states.push_back(services->queryStatus(*service.handle).status.currentState);
      if (states.back() == code(ServiceState::running)) break;
      waits.sleepFor(250ms);
    }
    return states;
  };
  const auto [states, took] = onWorker(poll, 15s);
  // Polls fall at 0, 250, 500 and 750 ms and the service turns running at 600 ms, so three polls
  // see start-pending (2) and the fourth sees running (4). Three sleeps make the 750 ms.
  EXPECT_EQ(states, (std::vector<std::uint32_t>{2, 2, 2, 4}));
  EXPECT_EQ(took, 750ms);
}

}  // namespace
}  // namespace korvel::platform::win::sim
