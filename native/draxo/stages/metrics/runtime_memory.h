#pragma once

// The "memory" object of the tunnel metrics: what the process's memory looks like, for the
// whole process rather than one tunnel. The figures come from the kernel's account of the
// process (/proc/self/status on Linux): the C++ allocator keeps no statistics of its own
// that the core could read without a platform header, and there is no collector, so the
// collector's figures, the free and released heap and the soft limit (none is configured)
// read 0.

#include <cstdint>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::core::stages {

struct RuntimeMemorySnapshot {
  std::uint64_t managedBytes = 0;       // "managed_bytes": private writable mappings (VmData)
  std::uint64_t heapObjectsBytes = 0;   // "heap_objects_bytes": resident anonymous memory (RssAnon)
  std::uint64_t heapFreeBytes = 0;      // "heap_free_bytes": not kept by the allocator's account, 0
  std::uint64_t heapReleasedBytes = 0;  // "heap_released_bytes": not kept, 0
  std::uint64_t stackBytes = 0;         // "stack_bytes": the main thread's stack (VmStk)
  std::uint64_t memoryLimitBytes = 0;   // "memory_limit_bytes": none configured, 0
  std::uint64_t gcCycles = 0;           // "gc_cycles"
  double gcCPUSeconds = 0;              // "gc_cpu_seconds"
  std::uint64_t gcLimiterCycle = 0;     // "gc_limiter_cycle"
  std::int64_t threads = 1;             // "threads": live threads of the process, at least 1
  std::uint64_t osReleases = 0;         // "os_releases": the core returns nothing explicitly

  // The keys above, in this order.
  json::Json toJson() const;
};

// One sample of the process.
RuntimeMemorySnapshot readRuntimeMemory();

// The figures of a /proc/<pid>/status text (the fields missing from it read 0; the thread
// count at least 1).
RuntimeMemorySnapshot runtimeMemoryFromStatus(std::string_view status);

}  // namespace korvel::core::stages
