#include "app/services/api_base/race_backoff.h"

#include <algorithm>

namespace korvel::app {

void RaceBackoff::record(bool won, time::MonoTime now, time::Duration base) {
  if (won) return clear();
  _failures = std::clamp(_failures + 1, 1, kMaxFailures);
  time::Duration block = base;
  for (int i = 1; i < _failures && block < kMaxBlock; ++i) block *= 2;
  _blockedUntil = now + std::min(block, kMaxBlock);
}

void RaceBackoff::clear() {
  _failures = 0;
  _blockedUntil.reset();
}

}  // namespace korvel::app
