#pragma once

// The CPU a running process has used so far: user and system time of all its threads, as
// the kernel keeps them in /proc/<pid>/stat.

#include <sys/types.h>

#include <optional>

namespace korvel::testing::live {

// Seconds of user plus system time; nullopt when the process is gone or its stat unreadable.
std::optional<double> processCpuSeconds(pid_t pid);

}  // namespace korvel::testing::live
