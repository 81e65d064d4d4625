/*
 * Turns the kernel's per-process tick counts into seconds, so a caller can take a snapshot by pid
 * before a run, another after it, and subtract.
 */
#include "testing/live/bench/process_cpu.h"

#include <unistd.h>

#include "native/draxo/netplatform/proc_reads.h"

namespace korvel::testing::live {

std::optional<double> processCpuSeconds(pid_t pid) {
  const std::optional<std::uint64_t> ticks = core::netplatform::processCpuTicks("/proc", static_cast<std::uint32_t>(pid));
  if (!ticks) return std::nullopt;
  // Ticks come at sysconf's rate per second: 250 ticks at 100 a second make 2.5 s.
  return static_cast<double>(*ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double processesCpuSeconds(const std::vector<int>& pids) {
  double total = 0;
  for (int pid : pids) total += processCpuSeconds(pid).value_or(0);
  return total;
}

std::map<int, double> cpuByProcess(const std::vector<int>& pids) {
  std::map<int, double> cpu;
  for (int pid : pids) cpu[pid] = processCpuSeconds(pid).value_or(0);
  return cpu;
}

double cpuSince(const std::map<int, double>& before, const std::map<int, double>& now) {
  double used = 0;
  for (const auto& [pid, seconds] : now) {
    // With {10: 2.0} before and {10: 3.5, 11: 0.4} now, the sum is 1.5 + 0.4 = 1.9.
    const auto was = before.find(pid);
    used += seconds - (was != before.end() ? was->second : 0);
  }
  return used;
}

}  // namespace korvel::testing::live
