/*
 * Hands out and takes back bytes of one shared limit under a mutex, keeping _used between 0 and
 * _limit.
 */
#include "native/draxo/core/session/receive_budget.h"

#include <algorithm>

namespace korvel::core::draxo {

std::uint64_t ReceiveBudget::take(std::uint64_t wanted) {
  std::lock_guard lock(_mu);
  const std::uint64_t taken = std::min(wanted, _limit - _used);
  _used += taken;
  return taken;
}

void ReceiveBudget::giveBack(std::uint64_t bytes) {
  std::lock_guard lock(_mu);
  _used -= std::min(bytes, _used);
}

bool ReceiveBudget::tight() const {
  std::lock_guard lock(_mu);
  // With a limit of 64 MiB this turns true past 48 MiB used, not at 48 itself.
  return _limit - _used < _limit / 4;
}

std::uint64_t ReceiveBudget::used() const {
  std::lock_guard lock(_mu);
  return _used;
}

}  // namespace korvel::core::draxo
