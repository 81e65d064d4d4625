#pragma once

// ChildProcesses: how the bridge runs the outside tools. Long-lived tools start hidden,
// inherit no handle and go into the runner's kill-on-close job; short tool calls run hidden
// with the null device as their standard handles (the only handles they inherit), each in a
// kill-on-close job of its own, and are waited for up to 10 s: a call still running then is
// ended with its job, so no tool outlives its wait unseen. Command lines are built by the
// Windows argument rules (buildCommandLine), so a blank, a quote or a trailing backslash in
// an argument arrives as written. A tool runs only from a folder that users who are not
// administrators cannot change (tool_folder_trust.h).
//
//   ChildProcesses children({.processes = *ports.processes, .files = *ports.files, ...});
//   int exit = children.RunToolAndWait(wireguardExe, {"/uninstalltunnelservice", "KorvelVPN"});
//   auto xray = children.StartEngineProcess(vpnFolder + "\\xray.exe", {"run", "-config", path}, vpnFolder);
//
// Safe from any thread; the waits block the calling (worker) thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/win/files/file_port.h"
#include "platform/win/process/process_port.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/protected/runner_job.h"
#include "windows/vpn_bridge/protected/tracked_process.h"

namespace korvel::runner {

struct ChildProcessPorts {
  platform::win::ProcessPort& processes;
  platform::win::FilePort& files;
  const time::Clock& clock;
  // Blocks the calling thread (on virtual time in tests).
  std::function<void(time::Duration)> sleep;
  BridgeLogSink log;
};

// How a reported tool call goes: how long it may run, the exit code it is ended with when it
// runs longer, and how long it is then given to end.
struct ToolRunLimits {
  std::chrono::milliseconds wait;
  std::uint32_t timeoutExitCode;
  std::chrono::milliseconds endedWait;
};

// The outcome of a reported tool call: the step that failed, with its Win32 error, or the
// exit code (-1 unless it was read).
struct ToolRunReport {
  enum class Failure { none, untrusted, commandLine, standardHandles, launch, timedOut, wait, exitCode };
  Failure failure = Failure::none;
  std::uint32_t error = 0;
  int exitCode = -1;
};

struct EngineStart {
  std::unique_ptr<platform::win::ProcessHandle> process;  // none on failure
  std::uint32_t error = 0;                                // the Win32 error of a failed start
};

class ChildProcesses {
 public:
  // How long a short tool call may run, and how long a stopped engine is waited for.
  static constexpr std::chrono::milliseconds kToolWait{10000};
  static constexpr std::chrono::milliseconds kEngineStopWait{3000};
  // How long an operation's process is given to end, and how often its job is asked.
  static constexpr std::chrono::milliseconds kOperationStopWait{500};
  static constexpr std::chrono::milliseconds kOperationStopPoll{10};

  explicit ChildProcesses(ChildProcessPorts ports);

  // A long-lived tool, hidden, in the runner's job; `workingFolder` empty: the runner's.
  EngineStart StartEngineProcess(const std::string& executable, const std::vector<std::string>& arguments,
                                 const std::string& workingFolder);
  // A short tool call; its exit code, -1 when it could not start, 259 (still active) when
  // it was still running after `wait` and was ended.
  int RunToolAndWait(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds wait = kToolWait);
  // A short tool call that says which step failed. Unlike RunToolAndWait the tool gets no
  // job of its own: one that outlives its wait is ended alone, by `limits`.
  ToolRunReport RunToolReporting(const std::string& program, const std::vector<std::string>& arguments,
                                 ToolRunLimits limits);
  // The process's exit code; kStillActive while it runs.
  platform::win::ExitCodeResult ExitCodeOf(platform::win::ProcessHandle& process);
  // Puts a process the caller started into the runner's job.
  void AssignToRunnerJob(platform::win::ProcessHandle* process);
  RunnerJob& runnerJob() { return _runnerJob; }

  // Terminates the process (exit code 0), waits for it up to kEngineStopWait and clears it.
  void StopEngineProcess(std::unique_ptr<platform::win::ProcessHandle>& process);
  // The adapter's process, then the engine's.
  void StopEngineProcesses(std::unique_ptr<platform::win::ProcessHandle>& adapterProcess,
                           std::unique_ptr<platform::win::ProcessHandle>& engineProcess);
  // Ends every tracked process in order; false at the first that does not end in time,
  // leaving it and those after it in the list.
  bool StopOperationProcesses(TrackedProcessList& list);
  bool JobHasNoProcesses(platform::win::JobHandle& job);

 private:
  bool trusted(const std::string& program);
  bool endTracked(TrackedProcess& record);

  ChildProcessPorts _ports;
  RunnerJob _runnerJob;
};

}  // namespace korvel::runner
