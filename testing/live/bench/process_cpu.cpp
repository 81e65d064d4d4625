#include "testing/live/bench/process_cpu.h"

#include <unistd.h>

#include "native/draxo/netplatform/proc_reads.h"

namespace korvel::testing::live {

std::optional<double> processCpuSeconds(pid_t pid) {
  const std::optional<std::uint64_t> ticks = core::netplatform::processCpuTicks("/proc", static_cast<std::uint32_t>(pid));
  if (!ticks) return std::nullopt;
  return static_cast<double>(*ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace korvel::testing::live
