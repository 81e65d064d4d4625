#include "native/draxo/engine/memory_trim.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvel::core::engine {

void releaseFreeMemory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);
#endif
}

MemoryTrim::MemoryTrim(std::function<void()> trim, std::uint64_t busyBytes, time::Duration quiet)
    : _trim(std::move(trim)), _busyBytes(busyBytes), _quiet(quiet) {}

bool MemoryTrim::observe(std::uint64_t total, time::MonoTime now) {
  if (!_started || total < _last) {
    _started = true;
    _last = total;
    _movedAt = now;
    return false;
  }
  if (total != _last) {
    _sinceTrim += total - _last;
    _last = total;
    _movedAt = now;
    return false;
  }
  if (_sinceTrim < _busyBytes || now - _movedAt < _quiet) return false;
  _sinceTrim = 0;
  if (_trim) _trim();
  return true;
}

}  // namespace korvel::core::engine
