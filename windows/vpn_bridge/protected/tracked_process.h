#pragma once

// TrackedProcess: one child process an owned tunnel-core operation started, with the job it
// runs in; the operation keeps a list of them and ends them all when it is cancelled or
// drained (ChildProcesses::StopOperationProcesses).
//
// Lock order: the list's lock, then each record's.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/process/process_port.h"

namespace korvel::runner {

struct TrackedProcess {
  std::mutex lock;
  std::unique_ptr<platform::win::ProcessHandle> process;  // none once ended and closed
  std::unique_ptr<platform::win::JobHandle> job;          // none: not in a job of its own
  bool ended = false;
};

struct TrackedProcessList {
  std::mutex lock;
  std::vector<std::shared_ptr<TrackedProcess>> processes;
};

}  // namespace korvel::runner
