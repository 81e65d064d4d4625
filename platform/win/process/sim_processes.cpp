/*
 * Simulates processes and jobs on a virtual clock, so code that launches programs can run with
 * none started. The port turns a start request into a SimLaunch, works out the inherited handles
 * and passes it to SimProcesses, which asks the registered script how the run goes and schedules
 * its end. A run ends through that clock wake, a terminate call or its job, and these paths meet
 * in endLocked under one mutex. Scripts and end callbacks run with the mutex released, since they
 * may call back into the same object, and waiters are notified last.
 */
#include "platform/win/process/sim_processes.h"

#include <algorithm>

#include "lib/text/utf16.h"
#include "platform/win/cmdline/command_line.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"

namespace korvel::platform::win::sim {

namespace {

// The file name of a program path, lower-cased as Windows compares names.
std::string programName(std::u16string_view path) {
  // Either slash ends the folder part, so C:\Tools\WireGuard.exe and c:/x/wireguard.exe both give
  // wireguard.exe, the form used as the key for scripts and start failures.
  const auto slash = path.find_last_of(u"\\/");
  const auto name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  return lowerPathText(text::utf8FromUtf16Lossy(name));
}

class SimNullDevice;

// The runner process's handle table: which inheritable handles are open right now.
struct HandleTable {
  std::mutex mutex;
  // Not owned. A pointer stays valid while listed, because a device removes itself in its
  // destructor; devices that are not inheritable are listed too.
  std::vector<const SimNullDevice*> open;  // in the order they were opened
};

// A null device that is in its port's handle table as long as it lives. It shares ownership of the
// table, so it can be destroyed after the port and still find the table to leave.
class SimNullDevice final : public NullDevice {
 public:
  SimNullDevice(std::shared_ptr<HandleTable> table, NullAccess access, bool inheritable)
      : _table(std::move(table)), _access(access), _inheritable(inheritable) {
    std::lock_guard lock(_table->mutex);
    _table->open.push_back(this);
  }
  ~SimNullDevice() override {
    std::lock_guard lock(_table->mutex);
    std::erase(_table->open, this);
  }
  NullAccess access() const override { return _access; }
  bool inheritable() const override { return _inheritable; }
  std::string text() const { return _access == NullAccess::read ? "NUL read" : "NUL write"; }

 private:
  std::shared_ptr<HandleTable> _table;
  NullAccess _access;
  bool _inheritable;
};

class SimProcessHandle final : public ProcessHandle {
 public:
  explicit SimProcessHandle(std::uint32_t id) : _id(id) {}
  std::uint32_t processId() const override { return _id; }

 private:
  std::uint32_t _id;
};

// Owns the job: destroying the handle calls closeJob, which also ends the members if the job is
// kill-on-close. It keeps a plain reference, so it must go before the SimProcesses does.
class SimJobHandle final : public JobHandle {
 public:
  SimJobHandle(SimProcesses& processes, std::uint64_t id) : _processes(processes), _id(id) {}
  ~SimJobHandle() override { _processes.closeJob(_id); }
  std::uint64_t id() const { return _id; }

 private:
  SimProcesses& _processes;
  std::uint64_t _id;
};

class SimProcessPort final : public ProcessPort {
 public:
  explicit SimProcessPort(SimProcesses& processes) : _processes(processes) {}

  NullDeviceResult openNullDevice(NullAccess access, bool inheritable) override {
    return {std::make_unique<SimNullDevice>(_table, access, inheritable), 0};
  }

  ProcessStartResult start(const ProcessStartRequest& request) override {
    SimLaunch launch;
    launch.applicationName = request.applicationName;
    launch.commandLine = request.commandLine;
    launch.arguments = splitCommandLine(request.commandLine);
    launch.program = programName(request.applicationName.empty() ? launch.arguments.front()
                                                                 : request.applicationName);
    launch.workingFolder = request.workingFolder;
    launch.hidden = request.hidden;

    // What the child inherits: nothing, exactly the listed handles, or every inheritable one.
    std::vector<const NullDevice*> inherited;
    if (request.inheritHandles) {
      std::lock_guard lock(_table->mutex);
      if (request.inheritOnly) {
        for (const NullDevice* listed : *request.inheritOnly) {
          // The pointer is compared with the open devices before it is followed, so a closed or
          // foreign handle is refused without being dereferenced. One bad entry fails the whole
          // start, before the script runs.
          const bool known = std::find(_table->open.begin(), _table->open.end(), listed) != _table->open.end();
          if (listed == nullptr || !known || !listed->inheritable()) {
            return {nullptr, code(Win32Error::invalidParameter)};
          }
          // One device often serves two standard handles: a list of input, output, output yields
          // two inherited handles, not three.
          if (std::find(inherited.begin(), inherited.end(), listed) == inherited.end()) inherited.push_back(listed);
        }
      } else {
        for (const SimNullDevice* open : _table->open) {
          if (open->inheritable()) inherited.push_back(open);
        }
      }
    }
    for (const NullDevice* handle : inherited) {
      launch.inheritedHandles.push_back(static_cast<const SimNullDevice*>(handle)->text());
    }
    // A standard handle the child did not inherit is reported as an empty string, like one not
    // given. With inheritHandles false that holds for all three, whatever the request names.
    const auto standard = [&inherited](const NullDevice* handle) -> std::string {
      if (handle == nullptr || std::find(inherited.begin(), inherited.end(), handle) == inherited.end()) return "";
      return static_cast<const SimNullDevice*>(handle)->text();
    };
    launch.standardInput = standard(request.standardHandles.input);
    launch.standardOutput = standard(request.standardHandles.output);
    launch.standardError = standard(request.standardHandles.error);
    return _processes.start(request, std::move(launch));
  }

  WaitResult wait(ProcessHandle& process, std::optional<std::chrono::milliseconds> timeout) override {
    return _processes.wait(process.processId(), timeout);
  }
  ExitCodeResult exitCode(ProcessHandle& process) override { return _processes.exitCode(process.processId()); }
  std::uint32_t terminate(ProcessHandle& process, std::uint32_t exitCode) override {
    return _processes.terminate(process.processId(), exitCode);
  }

  JobResult createJob() override {
    return {std::make_unique<SimJobHandle>(_processes, _processes.createJob()), 0};
  }
  std::uint32_t setKillOnClose(JobHandle& job) override {
    auto* handle = dynamic_cast<SimJobHandle*>(&job);
    return handle ? _processes.setKillOnClose(handle->id()) : code(Win32Error::invalidHandle);
  }
  std::uint32_t assign(JobHandle& job, ProcessHandle& process) override {
    auto* handle = dynamic_cast<SimJobHandle*>(&job);
    return handle ? _processes.assign(handle->id(), process.processId()) : code(Win32Error::invalidHandle);
  }
  std::uint32_t terminateJob(JobHandle& job, std::uint32_t exitCode) override {
    auto* handle = dynamic_cast<SimJobHandle*>(&job);
    return handle ? _processes.terminateJob(handle->id(), exitCode) : code(Win32Error::invalidHandle);
  }
  JobCountResult activeProcesses(JobHandle& job) override {
    auto* handle = dynamic_cast<SimJobHandle*>(&job);
    if (!handle) return {false, 0, code(Win32Error::invalidHandle)};
    return _processes.activeProcesses(handle->id());
  }

 private:
  SimProcesses& _processes;
  // One table per port: a device opened through another port is not in it, and listing it in
  // inheritOnly fails the start with invalidParameter.
  std::shared_ptr<HandleTable> _table = std::make_shared<HandleTable>();
};

}  // namespace

SimProcesses::SimProcesses(SimHost& host) : _clock(host.clock()), _waits(host.facet<SimWaits>()) {}

// Each pending wake holds a raw this, so it is cancelled here; otherwise the host's clock would
// call into a destroyed object.
SimProcesses::~SimProcesses() {
  std::lock_guard lock(_mutex);
  for (auto& [id, process] : _processes) {
    if (process.end) _clock.cancel(*process.end);
  }
}

void SimProcesses::addProgram(const std::string& fileName, SimProgram program) {
  std::lock_guard lock(_mutex);
  _programs[lowerPathText(fileName)] = std::move(program);
}

void SimProcesses::failStart(const std::string& fileName, std::uint32_t error) {
  std::lock_guard lock(_mutex);
  if (error == 0) {
    _startFailures.erase(lowerPathText(fileName));
  } else {
    _startFailures[lowerPathText(fileName)] = error;
  }
}

std::vector<SimProcessRecord> SimProcesses::launches() const {
  std::lock_guard lock(_mutex);
  std::vector<SimProcessRecord> out;
  // _order follows the moment a run was recorded, which is after its script returned: if the
  // script for 4100 itself starts 4104, the list reads 4104, 4100. at() cannot throw, as processes
  // are never erased.
  for (const auto id : _order) out.push_back(_processes.at(id).record);
  return out;
}

std::optional<SimProcessRecord> SimProcesses::find(std::uint32_t processId) const {
  std::lock_guard lock(_mutex);
  const auto it = _processes.find(processId);
  if (it == _processes.end()) return std::nullopt;
  return it->second.record;
}

std::vector<std::uint32_t> SimProcesses::running() const {
  std::lock_guard lock(_mutex);
  std::vector<std::uint32_t> out;
  for (const auto id : _order) {
    if (!_processes.at(id).record.ended) out.push_back(id);
  }
  return out;
}

void SimProcesses::runEnded(std::vector<std::function<void()>>& ended) {
  for (auto& callback : ended) {
    if (callback) callback();
  }
  ended.clear();
}

// The one place where a process becomes ended, and the first caller wins: a program terminated
// with 5 just before its own exit with 0 keeps 5, and the later call returns false. onEnded is
// moved out, so it runs at most once.
bool SimProcesses::endLocked(Process& process, std::uint32_t exitCode, bool terminated,
                             std::vector<std::function<void()>>& ended) {
  if (process.record.ended) return false;
  if (process.onEnded) ended.push_back(std::move(process.onEnded));
  process.onEnded = nullptr;
  process.record.ended = true;
  process.record.terminated = terminated;
  process.record.exitCode = exitCode;
  // Without this cancel the wake would stay on the clock after a terminate. The natural end clears
  // process.end beforehand, so it does not cancel the wake it is running in.
  if (process.end) {
    _clock.cancel(*process.end);
    process.end.reset();
  }
  return true;
}

// Two locked phases with the script between them: the first picks the script and reserves the id,
// the second records the run. Until then the id is unknown to find, wait and terminate, even for
// the script itself.
ProcessStartResult SimProcesses::start(const ProcessStartRequest&, SimLaunch launch) {
  SimProgram program;
  {
    std::lock_guard lock(_mutex);
    if (const auto failure = _startFailures.find(launch.program); failure != _startFailures.end()) {
      return {nullptr, failure->second};
    }
    const auto it = _programs.find(launch.program);
    if (it == _programs.end()) return {nullptr, code(Win32Error::fileNotFound)};
    // A copy, so a concurrent addProgram for the same name cannot replace the function while it
    // runs.
    program = it->second;
    launch.processId = _nextProcessId;
    _nextProcessId += 4;
  }
  // The script may act on other facets (install a service); it runs outside this lock.
  SimRun run = program(launch);
  const std::uint32_t id = launch.processId;
  {
    std::lock_guard lock(_mutex);
    Process& process = _processes[id];
    process.record.launch = std::move(launch);
    process.record.printed = std::move(run.printed);
    process.onEnded = std::move(run.onEnded);
    _order.push_back(id);
    // Without runsFor no wake is scheduled, run.exitCode and run.atExit go unused, and the process
    // reports kStillActive until a terminate call or its job ends it.
    if (run.runsFor) {
      const auto exit = run.exitCode;
      auto atExit = std::move(run.atExit);
      process.end = _clock.scheduleAfter(*run.runsFor, [this, id, exit, atExit] {
        bool ended = false;
        std::vector<std::function<void()>> onEnded;
        {
          std::lock_guard wakeLock(_mutex);
          auto found = _processes.find(id);
          if (found != _processes.end()) {
            found->second.end.reset();
            ended = endLocked(found->second, exit, false, onEnded);
          }
        }
        if (ended && atExit) atExit();
        runEnded(onEnded);
        _waits.notifyAll();
      });
    }
  }
  return {std::make_unique<SimProcessHandle>(id), 0};
}

WaitResult SimProcesses::wait(std::uint32_t processId, std::optional<std::chrono::milliseconds> timeout) {
  {
    std::lock_guard lock(_mutex);
    // The id is checked first, as at() in the predicate would throw on an unknown one. Processes
    // are not erased, so the result still holds after the lock is dropped.
    if (_processes.find(processId) == _processes.end()) return {WaitOutcome::failed, code(Win32Error::invalidHandle)};
  }
  std::optional<time::MonoTime> deadline;
  // The deadline is virtual: with the clock at 10 s and a time-out of 30 s it is 40 s of simulated
  // time, however long the test itself takes.
  if (timeout) deadline = _clock.now() + *timeout;
  const bool ended = _waits.waitUntil(
      [this, processId] {
        std::lock_guard lock(_mutex);
        return _processes.at(processId).record.ended;
      },
      deadline);
  return {ended ? WaitOutcome::ended : WaitOutcome::timedOut, 0};
}

// A running process answers ok with kStillActive, the record's initial value, so a program that
// really exits with 259 looks the same here; wait can tell them apart.
ExitCodeResult SimProcesses::exitCode(std::uint32_t processId) const {
  std::lock_guard lock(_mutex);
  const auto it = _processes.find(processId);
  if (it == _processes.end()) return {false, 0, code(Win32Error::invalidHandle)};
  return {true, it->second.record.exitCode, 0};
}

std::uint32_t SimProcesses::terminate(std::uint32_t processId, std::uint32_t exitCode) {
  std::vector<std::function<void()>> ended;
  {
    std::lock_guard lock(_mutex);
    const auto it = _processes.find(processId);
    if (it == _processes.end()) return code(Win32Error::invalidHandle);
    // The system refuses to terminate a process that has already exited.
    if (!endLocked(it->second, exitCode, true, ended)) return code(Win32Error::accessDenied);
  }
  runEnded(ended);
  _waits.notifyAll();
  return 0;
}

std::uint64_t SimProcesses::createJob() {
  std::lock_guard lock(_mutex);
  const auto id = _nextJob++;
  _jobs[id] = Job{};
  return id;
}

// An unknown id is ignored; the caller is a destructor and could not return an error. Without
// kill-on-close the members run on. Otherwise they are recorded as terminated with exit code 0,
// while those already ended keep their own code.
void SimProcesses::closeJob(std::uint64_t job) {
  std::vector<std::function<void()>> ended;
  {
    std::lock_guard lock(_mutex);
    const auto it = _jobs.find(job);
    if (it == _jobs.end()) return;
    if (it->second.killOnClose) {
      for (const auto id : it->second.processes) endLocked(_processes.at(id), 0, true, ended);
    }
    _jobs.erase(it);
  }
  runEnded(ended);
  _waits.notifyAll();
}

std::uint32_t SimProcesses::setKillOnClose(std::uint64_t job) {
  std::lock_guard lock(_mutex);
  const auto it = _jobs.find(job);
  if (it == _jobs.end()) return code(Win32Error::invalidHandle);
  it->second.killOnClose = true;
  return 0;
}

std::uint32_t SimProcesses::assign(std::uint64_t job, std::uint32_t processId) {
  std::lock_guard lock(_mutex);
  const auto jobIt = _jobs.find(job);
  const auto processIt = _processes.find(processId);
  if (jobIt == _jobs.end() || processIt == _processes.end()) return code(Win32Error::invalidHandle);
  if (processIt->second.record.ended) return code(Win32Error::accessDenied);
  jobIt->second.processes.insert(processId);
  processIt->second.record.job = job;
  return 0;
}

std::uint32_t SimProcesses::terminateJob(std::uint64_t job, std::uint32_t exitCode) {
  std::vector<std::function<void()>> ended;
  {
    std::lock_guard lock(_mutex);
    const auto it = _jobs.find(job);
    if (it == _jobs.end()) return code(Win32Error::invalidHandle);
    for (const auto id : it->second.processes) endLocked(_processes.at(id), exitCode, true, ended);
  }
  runEnded(ended);
  _waits.notifyAll();
  return 0;
}

JobCountResult SimProcesses::activeProcesses(std::uint64_t job) const {
  std::lock_guard lock(_mutex);
  const auto it = _jobs.find(job);
  if (it == _jobs.end()) return {false, 0, code(Win32Error::invalidHandle)};
  std::uint32_t active = 0;
  // Ended members stay in the set, so the count goes by their records: three assigned and one
  // ended gives 2.
  for (const auto id : it->second.processes) {
    if (!_processes.at(id).record.ended) ++active;
  }
  return {true, active, 0};
}

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

std::unique_ptr<ProcessPort> makeSimProcessPort(sim::SimHost& host) {
  return std::make_unique<sim::SimProcessPort>(host.facet<sim::SimProcesses>());
}

}  // namespace korvel::platform::win
