/*
 * Makes the kill-on-close job and, in RunnerJob, routes assign through job, whose once-flag has
 * concurrent first callers wait for a single creation.
 */
#include "windows/vpn_bridge/protected/runner_job.h"

namespace korvel::runner {

namespace win = platform::win;

std::unique_ptr<win::JobHandle> CreateKillOnCloseJob(win::ProcessPort& processes) {
  auto created = processes.createJob();
  if (!created.job) {
    return nullptr;
  }
  processes.setKillOnClose(*created.job);
  return std::move(created.job);
}

win::JobHandle* RunnerJob::job() {
  // A null result also spends the flag, so a failed creation is not tried again.
  std::call_once(_once, [this] { _job = CreateKillOnCloseJob(_processes); });
  return _job.get();
}

void RunnerJob::assign(win::ProcessHandle* process) {
  auto* runnerJob = job();
  if (runnerJob && process) {
    _processes.assign(*runnerJob, *process);
  }
}

}  // namespace korvel::runner
