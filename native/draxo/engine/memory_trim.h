#pragma once

// Memory given back after a burst of traffic. A burst of parallel transfers leaves most of
// what it allocated free but kept in the allocator's arenas, so the process stays at its
// peak size long after the traffic has stopped. The engine's supervision pass feeds this
// the tunnel's byte count; once a busy period is followed by a few quiet seconds, the free
// memory is handed back to the system, once per busy period: never while traffic flows,
// and not again while the tunnel stays idle.

#include <cstdint>
#include <functional>

#include "lib/time/clock.h"

namespace korvel::core::engine {

// Bytes that make a busy period worth trimming after, and how long it must stay quiet.
inline constexpr std::uint64_t kTrimAfterBytes = std::uint64_t{8} << 20;
inline constexpr time::Duration kTrimQuiet = std::chrono::seconds(3);

// Hands free heap memory back to the system (glibc's malloc_trim); nothing where the
// allocator has no such call.
void releaseFreeMemory();

class MemoryTrim {
 public:
  explicit MemoryTrim(std::function<void()> trim = releaseFreeMemory, std::uint64_t busyBytes = kTrimAfterBytes,
                      time::Duration quiet = kTrimQuiet);

  // The tunnel has carried `total` bytes by `now` (a count that only grows; a smaller one
  // starts the count anew, as for a new tunnel). Answers whether it trimmed.
  bool observe(std::uint64_t total, time::MonoTime now);

 private:
  std::function<void()> _trim;
  const std::uint64_t _busyBytes;
  const time::Duration _quiet;
  bool _started = false;
  std::uint64_t _last = 0;
  // Carried since the last trim, and when the count last moved.
  std::uint64_t _sinceTrim = 0;
  time::MonoTime _movedAt{};
};

}  // namespace korvel::core::engine
