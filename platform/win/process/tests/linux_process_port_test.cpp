/*
 * Checks the Linux port against real programs such as /bin/sh and sleep, on the real clock.
 * Children report back through exit codes, files in a scratch folder or a pipe, and the helpers
 * poll up to a limit instead of relying on a fixed delay. Sleeps of 30 s outlast the 10 s waits,
 * so a sleeping child seen to end in time was killed and did not finish by itself.
 */
#include "platform/win/process/linux_process_port.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win/cmdline/command_line.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/pipe/tests/scratch_folder.h"
#include "lib/text/utf16.h"

namespace korvel::platform::win {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::u16string>;

std::unique_ptr<ProcessPort> makePort() { return makeLinuxProcessPort({.launcher = KORVEL_CHILD_LAUNCHER}); }

// Words after the script fill the shell's own parameters: sh becomes $0, so the first entry of
// more is $1.
ProcessStartRequest shell(const std::u16string& script, Args more = {}) {
  Args arguments{u"-c", script, u"sh"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  ProcessStartRequest request;
  request.commandLine = *buildCommandLine(u"/bin/sh", arguments);
  return request;
}

// A missing file reads as an empty string, which readPid takes as not written yet and processGone
// as no state to judge.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gone, or a zombie that only waits for whoever reaps orphans.
bool processGone(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Signal 0 delivers nothing and only tests whether the pid exists.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The program name in parentheses may itself contain a closing one, so the last is sought and
    // the state letter follows two places on: in "4321 (sleep) Z 1" the parenthesis is at index 11
    // and Z at 13.
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

pid_t readPid(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const auto text = readFile(path);
    // The shell creates the file before echo writes to it, so the trailing newline shows that the
    // number is complete. Running out of time gives 0, which the caller rejects.
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

TEST(LinuxProcessPortTest, TheProgramReceivesExactlyTheArgumentsTheCommandLineCarries) {
  testing::ScratchFolder scratch;
  const auto out = scratch.path() / "args";
  // Cases where quoting matters: a space, a backslash before the closing quote, an inner quote, an
  // empty argument, and backslashes directly before a quote. By the Windows rules the last one
  // travels as five backslashes, a quote and x.
  const Args tricky{u"two words", u"C:\\Program Files\\vpn\\", u"q\"uote", u"", u"\\\\\"x"};
  Args more{text::utf16FromUtf8Lossy(out.string())};
  more.insert(more.end(), tricky.begin(), tricky.end());
  auto port = makePort();
  // The first parameter is the output path and is shifted away. printf with %s writes backslashes
  // unchanged, and the brackets make the empty argument visible.
  auto started = port->start(shell(u"f=$1; shift; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$f\"", more));
  ASSERT_TRUE(started.process) << started.error;
  ASSERT_EQ(port->wait(*started.process, 10s).outcome, WaitOutcome::ended);
  EXPECT_EQ(port->exitCode(*started.process).exitCode, 0u);
  EXPECT_EQ(readFile(out), "[two words]\n[C:\\Program Files\\vpn\\]\n[q\"uote]\n[]\n[\\\\\"x]\n");
}

TEST(LinuxProcessPortTest, ExitCodeAndAnUnknownProgram) {
  auto port = makePort();
  auto started = port->start(shell(u"exit 7"));
  ASSERT_TRUE(started.process);
  EXPECT_EQ(port->wait(*started.process, 10s).outcome, WaitOutcome::ended);
  EXPECT_EQ(port->exitCode(*started.process).exitCode, 7u);

  ProcessStartRequest missing;
  missing.commandLine = u"\"/nonexistent/wstunnel.exe\" client";
  EXPECT_EQ(port->start(missing).error, code(Win32Error::fileNotFound));
}

TEST(LinuxProcessPortTest, AWaitTimesOutAndATerminatedProcessReportsTheGivenCode) {
  auto port = makePort();
  ProcessStartRequest request;
  request.commandLine = u"/bin/sleep 30";
  auto started = port->start(request);
  ASSERT_TRUE(started.process);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(port->wait(*started.process, 200ms).outcome, WaitOutcome::timedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 200ms);
  EXPECT_EQ(port->exitCode(*started.process).exitCode, kStillActive);
  // 1460 does not fit the 8 bits of a Linux exit status, so the port has to remember the code
  // itself.
  EXPECT_EQ(port->terminate(*started.process, 1460), 0u);
  EXPECT_EQ(port->wait(*started.process, 10s).outcome, WaitOutcome::ended);
  EXPECT_EQ(port->exitCode(*started.process).exitCode, 1460u);
  EXPECT_EQ(port->terminate(*started.process, 0), code(Win32Error::accessDenied));
}

TEST(LinuxProcessPortTest, TheChildGetsOnlyItsStandardHandles) {
  int stray[2];
  ASSERT_EQ(::pipe(stray), 0);  // inheritable in the Linux sense: no close-on-exec
  auto port = makePort();
  auto input = port->openNullDevice(NullAccess::read, true);
  auto output = port->openNullDevice(NullAccess::write, true);
  // Each failure has its own code: 1 if the stray pipe end leaked into the shell, 2 if standard
  // input is missing.
  auto request = shell(u"[ -e /proc/$$/fd/" + text::utf16FromUtf8Lossy(std::to_string(stray[1])) +
                       u" ] && exit 1; [ -e /proc/$$/fd/0 ] || exit 2; exit 0");
  request.inheritHandles = true;
  request.inheritOnly = std::vector<const NullDevice*>{input.handle.get(), output.handle.get()};
  request.standardHandles = {input.handle.get(), output.handle.get(), output.handle.get()};
  auto started = port->start(request);
  ASSERT_TRUE(started.process);
  ASSERT_EQ(port->wait(*started.process, 10s).outcome, WaitOutcome::ended);
  EXPECT_EQ(port->exitCode(*started.process).exitCode, 0u);
  ::close(stray[0]);
  ::close(stray[1]);
}

TEST(LinuxProcessPortTest, TerminatingTheJobEndsTheToolAndItsOwnChildren) {
  testing::ScratchFolder scratch;
  const auto pidFile = scratch.path() / "pid";
  auto port = makePort();
  auto job = port->createJob();
  auto started = port->start(shell(u"sleep 30 & echo $! > \"$1\"; wait", {text::utf16FromUtf8Lossy(pidFile.string())}));
  ASSERT_TRUE(started.process);
  ASSERT_EQ(port->assign(*job.job, *started.process), 0u);
  // Reading the pid first makes sure the grandchild exists before the job is terminated.
  const pid_t grandchild = readPid(pidFile, 5s);
  ASSERT_GT(grandchild, 0);
  // Counts the assigned shell but not the sleep it started, though terminating the job ends both.
  EXPECT_EQ(port->activeProcesses(*job.job).activeProcesses, 1u);

  EXPECT_EQ(port->terminateJob(*job.job, code(Win32Error::cancelled)), 0u);
  EXPECT_EQ(port->wait(*started.process, 10s).outcome, WaitOutcome::ended);
  EXPECT_EQ(port->exitCode(*started.process).exitCode, 1223u);
  EXPECT_TRUE(processGone(grandchild, 5s));
  EXPECT_EQ(port->activeProcesses(*job.job).activeProcesses, 0u);
}

TEST(LinuxProcessPortTest, ClosingAKillOnCloseJobEndsItsProcesses) {
  auto port = makePort();
  auto job = port->createJob();
  ASSERT_EQ(port->setKillOnClose(*job.job), 0u);
  ProcessStartRequest request;
  request.commandLine = u"/bin/sleep 30";
  auto started = port->start(request);
  ASSERT_EQ(port->assign(*job.job, *started.process), 0u);
  job.job.reset();
  EXPECT_EQ(port->wait(*started.process, 10s).outcome, WaitOutcome::ended);
}

// A runner that dies without any clean-up (a crash) takes its children with it.
TEST(LinuxProcessPortTest, AChildEndsWhenTheRunnerCrashes) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t runner = ::fork();
  ASSERT_GE(runner, 0);
  if (runner == 0) {
    ::close(report[0]);
    // The port is made after the fork, so the forked process, not the test, is the parent whose
    // death the child must follow.
    auto port = makePort();
    ProcessStartRequest request;
    request.commandLine = u"/bin/sleep 30";
    auto started = port->start(request);
    const pid_t child = started.process ? static_cast<pid_t>(started.process->processId()) : 0;
    (void)!::write(report[1], &child, sizeof child);
    ::_exit(0);  // no destructor runs
  }
  ::close(report[1]);
  pid_t child = 0;
  // With the test's own write end closed, a runner that dies before reporting gives end of file
  // and fails the assertion instead of blocking the read.
  ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ::close(report[0]);
  ::waitpid(runner, nullptr, 0);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(processGone(child, 5s));
}

}  // namespace
}  // namespace korvel::platform::win
