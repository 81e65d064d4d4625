#pragma once

// The CPU processes have used so far: user and system time of all their threads, as the
// kernel keeps them in /proc/<pid>/stat.

#include <sys/types.h>

#include <optional>
#include <vector>

namespace korvel::testing::live {

// Seconds of user plus system time; nullopt when the process is gone or its stat unreadable.
std::optional<double> processCpuSeconds(pid_t pid);
// The same summed over processes; one gone meanwhile counts nothing.
double processesCpuSeconds(const std::vector<int>& pids);

}  // namespace korvel::testing::live
