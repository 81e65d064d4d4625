#include "windows/vpn_bridge/protected/child_processes.h"

#include <optional>

#include "platform/win/cmdline/command_line.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"
#include "platform/win/text/utf_conversion.h"
#include "windows/vpn_bridge/protected/tool_folder_trust.h"

namespace korvel::runner {

namespace win = platform::win;

namespace {

// Text that does not convert exactly is refused rather than passed on changed.
std::optional<std::u16string> wide(const std::string& text) {
  std::u16string converted = win::strictUtf16FromUtf8(text);
  if (converted.empty() && !text.empty()) {
    return std::nullopt;
  }
  return converted;
}

std::optional<std::u16string> commandLineOf(const std::string& program, const std::vector<std::string>& arguments) {
  auto wideProgram = wide(program);
  if (!wideProgram) return std::nullopt;
  std::vector<std::u16string> wideArguments;
  for (const auto& argument : arguments) {
    auto converted = wide(argument);
    if (!converted) return std::nullopt;
    wideArguments.push_back(std::move(*converted));
  }
  return win::buildCommandLine(*wideProgram, wideArguments);
}

}  // namespace

ChildProcesses::ChildProcesses(ChildProcessPorts ports) : _ports(std::move(ports)), _runnerJob(_ports.processes) {}

bool ChildProcesses::trusted(const std::string& program) {
  if (ToolLocationIsTrusted(_ports.files, program)) {
    return true;
  }
  if (_ports.log) {
    _ports.log("ERROR: refusing to run " + program +
               ": its folder can be changed by users who are not administrators");
  }
  return false;
}

EngineStart ChildProcesses::StartEngineProcess(const std::string& executable,
                                               const std::vector<std::string>& arguments,
                                               const std::string& workingFolder) {
  if (!trusted(executable)) {
    return {nullptr, win::code(win::Win32Error::accessDenied)};
  }
  auto commandLine = commandLineOf(executable, arguments);
  auto folder = wide(workingFolder);
  if (!commandLine || !folder) {
    return {nullptr, win::code(win::Win32Error::invalidParameter)};
  }
  win::ProcessStartRequest request;
  request.commandLine = std::move(*commandLine);
  request.workingFolder = std::move(*folder);
  request.hidden = true;
  request.inheritHandles = false;
  auto started = _ports.processes.start(request);
  if (!started.process) {
    return {nullptr, started.error};
  }
  _runnerJob.assign(started.process.get());
  return {std::move(started.process), 0};
}

int ChildProcesses::RunToolAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                   std::chrono::milliseconds wait) {
  if (program.empty() || !trusted(program)) {
    return -1;
  }
  auto commandLine = commandLineOf(program, arguments);
  if (!commandLine) {
    return -1;
  }
  auto input = _ports.processes.openNullDevice(win::NullAccess::read, true);
  auto output = _ports.processes.openNullDevice(win::NullAccess::write, true);
  win::ProcessStartRequest request;
  request.commandLine = std::move(*commandLine);
  request.hidden = true;
  request.inheritHandles = true;
  // Exactly the null-device handles, whatever else the runner holds open as inheritable.
  std::vector<const win::NullDevice*> inherited;
  for (const auto* handle : {input.handle.get(), output.handle.get()}) {
    if (handle) inherited.push_back(handle);
  }
  request.inheritOnly = inherited;
  request.standardHandles = {input.handle.get(), output.handle.get(), output.handle.get()};
  auto started = _ports.processes.start(request);
  input.handle.reset();
  output.handle.reset();
  if (!started.process) {
    return -1;
  }
  auto& process = *started.process;
  // A job of the call's own: a tool that hangs is ended with whatever it started, and the
  // runner's long-lived tools in the runner's job are left alone.
  auto job = CreateKillOnCloseJob(_ports.processes);
  if (job) {
    _ports.processes.assign(*job, process);
  }
  const auto waited = _ports.processes.wait(process, wait);
  if (waited.outcome == win::WaitOutcome::timedOut) {
    if (_ports.log) {
      _ports.log("WARNING: " + win::fileNamePart(program) + " still running after " +
                 std::to_string(wait.count()) + " ms; ended");
    }
    const auto timedOut = win::code(win::Win32Error::timeout);
    if (!job || _ports.processes.terminateJob(*job, timedOut) != 0) {
      _ports.processes.terminate(process, timedOut);
    }
    _ports.processes.wait(process, kEngineStopWait);
    return static_cast<int>(win::kStillActive);
  }
  auto exit = _ports.processes.exitCode(process);
  return exit.ok ? static_cast<int>(exit.exitCode) : -1;
}

ToolRunReport ChildProcesses::RunToolReporting(const std::string& program, const std::vector<std::string>& arguments,
                                               ToolRunLimits limits) {
  using Failure = ToolRunReport::Failure;
  if (program.empty() || !trusted(program)) {
    return {Failure::untrusted, win::code(win::Win32Error::accessDenied)};
  }
  auto commandLine = commandLineOf(program, arguments);
  auto applicationName = wide(program);
  if (!commandLine || !applicationName) {
    return {Failure::commandLine, win::code(win::Win32Error::invalidParameter)};
  }
  auto input = _ports.processes.openNullDevice(win::NullAccess::read, true);
  if (!input.handle) {
    return {Failure::standardHandles, input.error};
  }
  auto output = _ports.processes.openNullDevice(win::NullAccess::write, true);
  if (!output.handle) {
    return {Failure::standardHandles, output.error};
  }
  win::ProcessStartRequest request;
  request.applicationName = std::move(*applicationName);
  request.commandLine = std::move(*commandLine);
  request.hidden = true;
  request.inheritHandles = true;
  request.inheritOnly = std::vector<const win::NullDevice*>{input.handle.get(), output.handle.get()};
  request.standardHandles = {input.handle.get(), output.handle.get(), output.handle.get()};
  auto started = _ports.processes.start(request);
  input.handle.reset();
  output.handle.reset();
  if (!started.process) {
    return {Failure::launch, started.error};
  }
  auto& process = *started.process;
  const auto waited = _ports.processes.wait(process, limits.wait);
  if (waited.outcome == win::WaitOutcome::timedOut) {
    _ports.processes.terminate(process, limits.timeoutExitCode);
    _ports.processes.wait(process, limits.endedWait);
    return {Failure::timedOut, 0};
  }
  if (waited.outcome == win::WaitOutcome::failed) {
    return {Failure::wait, waited.error};
  }
  const auto exit = _ports.processes.exitCode(process);
  if (!exit.ok) {
    return {Failure::exitCode, exit.error};
  }
  return {Failure::none, 0, static_cast<int>(exit.exitCode)};
}

win::ExitCodeResult ChildProcesses::ExitCodeOf(win::ProcessHandle& process) {
  return _ports.processes.exitCode(process);
}

void ChildProcesses::AssignToRunnerJob(win::ProcessHandle* process) { _runnerJob.assign(process); }

void ChildProcesses::StopEngineProcess(std::unique_ptr<win::ProcessHandle>& process) {
  if (!process) {
    return;
  }
  _ports.processes.terminate(*process, 0);
  _ports.processes.wait(*process, kEngineStopWait);
  process.reset();
}

void ChildProcesses::StopEngineProcesses(std::unique_ptr<win::ProcessHandle>& adapterProcess,
                                         std::unique_ptr<win::ProcessHandle>& engineProcess) {
  StopEngineProcess(adapterProcess);
  StopEngineProcess(engineProcess);
}

bool ChildProcesses::JobHasNoProcesses(win::JobHandle& job) {
  auto counted = _ports.processes.activeProcesses(job);
  return counted.ok && counted.activeProcesses == 0;
}

// With the record's lock held.
bool ChildProcesses::endTracked(TrackedProcess& record) {
  const auto cancelled = win::code(win::Win32Error::cancelled);
  const auto started = _ports.clock.now();
  bool ended = false;
  if (record.job) {
    if (!JobHasNoProcesses(*record.job)) {
      _ports.processes.terminateJob(*record.job, cancelled);
    }
    while (!JobHasNoProcesses(*record.job) && _ports.clock.now() - started < kOperationStopWait) {
      _ports.sleep(kOperationStopPoll);
    }
    ended = JobHasNoProcesses(*record.job);
  } else if (record.process) {
    _ports.processes.terminate(*record.process, cancelled);
    ended = _ports.processes.wait(*record.process, kOperationStopWait).outcome == win::WaitOutcome::ended;
  } else {
    ended = true;
  }
  record.ended = ended;
  if (ended) {
    record.process.reset();
    record.job.reset();
  }
  return ended;
}

bool ChildProcesses::StopOperationProcesses(TrackedProcessList& list) {
  std::lock_guard listLock(list.lock);
  for (const auto& record : list.processes) {
    std::lock_guard recordLock(record->lock);
    if (record->ended) {
      continue;
    }
    if (!endTracked(*record)) {
      return false;
    }
  }
  list.processes.clear();
  return true;
}

}  // namespace korvel::runner
