#pragma once

// RunnerJob: the one job object of the runner process, made kill-on-close, so every
// long-lived outside tool put into it ends when the runner ends (the system closes the
// handle then). Created on first use, once, also when several threads ask at the same time;
// never closed while the runner runs.
//
//   RunnerJob job(processes);
//   job.assign(*engineProcess);

#include <memory>
#include <mutex>

#include "platform/win/process/process_port.h"

namespace korvel::runner {

// A new unnamed job whose processes end when its last handle closes; none when it cannot
// be created. A failure to set the limit leaves a plain job.
std::unique_ptr<platform::win::JobHandle> CreateKillOnCloseJob(platform::win::ProcessPort& processes);

class RunnerJob {
 public:
  explicit RunnerJob(platform::win::ProcessPort& processes) : _processes(processes) {}
  RunnerJob(const RunnerJob&) = delete;
  RunnerJob& operator=(const RunnerJob&) = delete;

  // The job, made on the first call; nullptr when it could not be made.
  platform::win::JobHandle* job();
  // Puts the process into the job (made first if need be); the result is not checked.
  void assign(platform::win::ProcessHandle* process);

 private:
  platform::win::ProcessPort& _processes;
  std::once_flag _once;
  std::unique_ptr<platform::win::JobHandle> _job;
};

}  // namespace korvel::runner
