#include "testing/live/bench/process_cpu.h"

#include <unistd.h>

#include "native/draxo/netplatform/proc_reads.h"

namespace korvel::testing::live {

std::optional<double> processCpuSeconds(pid_t pid) {
  const std::optional<std::uint64_t> ticks = core::netplatform::processCpuTicks("/proc", static_cast<std::uint32_t>(pid));
  if (!ticks) return std::nullopt;
  return static_cast<double>(*ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double processesCpuSeconds(const std::vector<int>& pids) {
  double total = 0;
  for (int pid : pids) total += processCpuSeconds(pid).value_or(0);
  return total;
}

}  // namespace korvel::testing::live
