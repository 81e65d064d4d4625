#pragma once

// SimProcesses: the simulated processes and job objects, a facet of the shared SimHost.
// Programs are scripted fakes chosen by the executable's file name (case-insensitively);
// each start asks the script how this run goes: its exit code, how long it runs on the
// virtual clock, what it prints, and what it leaves behind when it ends by itself.
//
//   auto& processes = host.facet<SimProcesses>();
//   processes.addProgram("wireguard.exe", [&scm](const SimLaunch& launch) {
//     scm.play(u"WireGuardTunnel$KorvelVPN", {...});        // what the install does
//     return SimRun{.exitCode = 0, .runsFor = 800ms, .printed = ""};
//   });
//   ... processes.launches()[0].launch.arguments == {u"C:\\...\\wireguard.exe", u"/installtunnelservice", ...}
//
// An unknown program fails to start with file-not-found. Waits block on the virtual clock
// through SimWaits (sim/sim_waits.h).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/win/process/process_port.h"

namespace korvel::platform::win::sim {

class SimHost;
class SimWaits;

// What a started program sees.
struct SimLaunch {
  std::uint32_t processId = 0;
  std::string program;  // the executable's file name, lower-cased: "wireguard.exe"
  std::u16string applicationName;
  std::u16string commandLine;
  std::vector<std::u16string> arguments;  // the command line split by the Windows rules
  std::u16string workingFolder;
  bool hidden = false;
  // The handles the child received: "NUL read" / "NUL write", in the order they were opened.
  std::vector<std::string> inheritedHandles;
  // Standard handles given: each "NUL read", "NUL write" or "" (not given or not inherited).
  std::string standardInput, standardOutput, standardError;
};

// How one run of a program goes.
struct SimRun {
  std::uint32_t exitCode = 0;
  // nullopt: runs until it is terminated.
  std::optional<time::Duration> runsFor = time::Duration::zero();
  std::string printed;  // what it writes to its standard output
  // Runs on the clock when the program ends by itself (not when it is terminated).
  std::function<void()> atExit;
  // Runs whenever the process ends, by itself, by a terminate call or with its job (after
  // `atExit`, outside the process area's lock): what goes away with the process.
  std::function<void()> onEnded;
};

using SimProgram = std::function<SimRun(const SimLaunch&)>;

struct SimProcessRecord {
  SimLaunch launch;
  std::string printed;
  bool ended = false;
  bool terminated = false;  // ended by a terminate call or its job
  std::uint32_t exitCode = kStillActive;
  std::optional<std::uint64_t> job;
};

class SimProcesses {
 public:
  explicit SimProcesses(SimHost& host);
  ~SimProcesses();
  SimProcesses(const SimProcesses&) = delete;
  SimProcesses& operator=(const SimProcesses&) = delete;

  void addProgram(const std::string& fileName, SimProgram program);
  // Starts of this program fail with `error` (0 clears).
  void failStart(const std::string& fileName, std::uint32_t error);

  std::vector<SimProcessRecord> launches() const;
  std::optional<SimProcessRecord> find(std::uint32_t processId) const;
  // Processes that have not ended.
  std::vector<std::uint32_t> running() const;

  // The port's operations (the port checks its handles).
  ProcessStartResult start(const ProcessStartRequest& request, SimLaunch launch);
  WaitResult wait(std::uint32_t processId, std::optional<std::chrono::milliseconds> timeout);
  ExitCodeResult exitCode(std::uint32_t processId) const;
  std::uint32_t terminate(std::uint32_t processId, std::uint32_t exitCode);
  std::uint64_t createJob();
  void closeJob(std::uint64_t job);
  std::uint32_t setKillOnClose(std::uint64_t job);
  std::uint32_t assign(std::uint64_t job, std::uint32_t processId);
  std::uint32_t terminateJob(std::uint64_t job, std::uint32_t exitCode);
  JobCountResult activeProcesses(std::uint64_t job) const;

 private:
  struct Process {
    SimProcessRecord record;
    std::optional<time::VirtualClock::WakeId> end;
    std::function<void()> onEnded;
  };
  struct Job {
    bool killOnClose = false;
    std::set<std::uint32_t> processes;
  };
  // Ends a process (lock held); answers whether it was still running. Its `onEnded` goes to
  // `ended`, to be run once the lock is released.
  bool endLocked(Process& process, std::uint32_t exitCode, bool terminated,
                 std::vector<std::function<void()>>& ended);
  static void runEnded(std::vector<std::function<void()>>& ended);

  time::VirtualClock& _clock;
  SimWaits& _waits;
  mutable std::mutex _mutex;
  std::map<std::string, SimProgram> _programs;
  std::map<std::string, std::uint32_t> _startFailures;
  std::map<std::uint32_t, Process> _processes;
  std::vector<std::uint32_t> _order;
  std::map<std::uint64_t, Job> _jobs;
  std::uint32_t _nextProcessId = 4100;
  std::uint64_t _nextJob = 1;
};

}  // namespace korvel::platform::win::sim
