#pragma once

// Processes and job objects as the runner uses them: open the null device for a child's
// standard handles, start a program hidden with an exact command line and only the handles
// it is given, wait with a time-out, read the exit code, terminate; put processes into a
// job that kills them when it closes, terminate the whole job, count its live processes.
// Each call answers the Win32 result the system's call would (0 for success).
//
//   auto processes = makeSimProcessPort(host);
//   auto input = processes->openNullDevice(NullAccess::read, true);
//   auto output = processes->openNullDevice(NullAccess::write, true);
//   ProcessStartRequest request;
//   request.commandLine = *buildCommandLine(tool, {u"/uninstalltunnelservice", u"KorvelVPN"});
//   request.standardHandles = {input.handle.get(), output.handle.get(), output.handle.get()};
//   request.inheritHandles = true;
//   request.inheritOnly = std::vector<const NullDevice*>{input.handle.get(), output.handle.get()};
//   auto started = processes->start(request);
//   if (processes->wait(*started.process, 30s).outcome == WaitOutcome::timedOut) ...
//
// Two implementations: the sim (scripted programs chosen by executable name, on the shared
// virtual clock; sim_processes.h) and the Linux one (real programs; linux_process_port.h).
// Every member is safe from any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

// The exit code a process reports while it runs (STILL_ACTIVE).
inline constexpr std::uint32_t kStillActive = 259;

enum class NullAccess { read, write };

// An open handle to the null device "NUL".
class NullDevice {
 public:
  virtual ~NullDevice() = default;
  virtual NullAccess access() const = 0;
  virtual bool inheritable() const = 0;
};

class ProcessHandle {
 public:
  virtual ~ProcessHandle() = default;
  virtual std::uint32_t processId() const = 0;
};

// A job object; closing the last handle to a job made kill-on-close ends its processes.
class JobHandle {
 public:
  virtual ~JobHandle() = default;
};

struct NullDeviceResult {
  std::unique_ptr<NullDevice> handle;
  std::uint32_t error = 0;
};

struct StandardHandles {
  const NullDevice* input = nullptr;
  const NullDevice* output = nullptr;
  const NullDevice* error = nullptr;
};

struct ProcessStartRequest {
  // Empty: the program is the command line's first argument.
  std::u16string applicationName;
  // The exact command line the program receives (build it with buildCommandLine).
  std::u16string commandLine;
  // Empty: the runner's own.
  std::u16string workingFolder;
  // The process gets no console window and its window starts hidden.
  bool hidden = true;
  // Without it the child inherits no handle at all.
  bool inheritHandles = false;
  // The inherited-handle list of a process attribute list: with it the child inherits
  // exactly these (each must be inheritable); without it, every inheritable handle open.
  std::optional<std::vector<const NullDevice*>> inheritOnly;
  // Used when any is set; each must also be inherited.
  StandardHandles standardHandles;
};

struct ProcessStartResult {
  std::unique_ptr<ProcessHandle> process;  // none on failure
  std::uint32_t error = 0;
};

enum class WaitOutcome { ended, timedOut, failed };

struct WaitResult {
  WaitOutcome outcome = WaitOutcome::failed;
  std::uint32_t error = 0;  // when failed
};

struct ExitCodeResult {
  bool ok = false;
  std::uint32_t exitCode = 0;  // kStillActive while the process runs
  std::uint32_t error = 0;
};

struct JobResult {
  std::unique_ptr<JobHandle> job;
  std::uint32_t error = 0;
};

struct JobCountResult {
  bool ok = false;
  std::uint32_t activeProcesses = 0;
  std::uint32_t error = 0;
};

class ProcessPort {
 public:
  virtual ~ProcessPort() = default;

  virtual NullDeviceResult openNullDevice(NullAccess access, bool inheritable) = 0;
  virtual ProcessStartResult start(const ProcessStartRequest& request) = 0;
  // nullopt: no time-out.
  virtual WaitResult wait(ProcessHandle& process, std::optional<std::chrono::milliseconds> timeout) = 0;
  virtual ExitCodeResult exitCode(ProcessHandle& process) = 0;
  // Ends the process; it then reports `exitCode`. 0 or the Win32 error.
  virtual std::uint32_t terminate(ProcessHandle& process, std::uint32_t exitCode) = 0;

  // An unnamed job with default security and no limits.
  virtual JobResult createJob() = 0;
  // The extended limit that ends every process of the job when its handle closes.
  virtual std::uint32_t setKillOnClose(JobHandle& job) = 0;
  virtual std::uint32_t assign(JobHandle& job, ProcessHandle& process) = 0;
  // Ends every process of the job with `exitCode`.
  virtual std::uint32_t terminateJob(JobHandle& job, std::uint32_t exitCode) = 0;
  // The job's basic accounting: how many of its processes are still alive.
  virtual JobCountResult activeProcesses(JobHandle& job) = 0;
};

// Over the host's SimProcesses facet (sim_processes.h).
std::unique_ptr<ProcessPort> makeSimProcessPort(sim::SimHost& host);

}  // namespace korvel::platform::win
