#pragma once

// The CPU processes have used so far: user and system time of all their threads, as the
// kernel keeps them in /proc/<pid>/stat.

#include <sys/types.h>

#include <map>
#include <optional>
#include <vector>

namespace korvel::testing::live {

// Seconds of user plus system time; nullopt when the process is gone or its stat unreadable.
std::optional<double> processCpuSeconds(pid_t pid);
// The same summed over processes; one gone meanwhile counts nothing.
double processesCpuSeconds(const std::vector<int>& pids);
// Each process's seconds so far, by pid (one gone meanwhile: 0).
std::map<int, double> cpuByProcess(const std::vector<int>& pids);
// What the processes of `now` used since `before`; one that is new since counts from 0.
double cpuSince(const std::map<int, double>& before, const std::map<int, double>& now);

}  // namespace korvel::testing::live
