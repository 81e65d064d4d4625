/*
 * Keeps one count of reserved bytes under a mutex, raised by reservations and lowered by releases.
 * The count never passes the limit, and each refusal adds one to a counter of its reason.
 */
#include "native/draxo/budget/adapter_budget.h"

#include "lib/log/log.h"

#include <string>

namespace korvel::core::budget {

namespace {
constexpr std::string_view kLogTag = "DRAXO";
}

AdapterBudget::AdapterBudget(std::uint64_t limit) : _limit(limit) {}

bool AdapterBudget::tryReason(std::uint64_t amount, std::size_t reason) {
  std::lock_guard lock(_mutex);
  // Subtracting keeps a huge amount from wrapping the sum, and cannot underflow because _used
  // stays at or below _limit. With limit 100 and 40 used, 60 still fits and 61 does not.
  if (!_closed && _limit - _used >= amount) {
    _used += amount;
    return true;
  }
  BudgetDenials& record = _reasons[reason < kBudgetReasonCount ? reason : kBudgetUnspecified];
  // No reservation carries a context here, so a refusal is either the close or the room.
  if (_closed) {
    // A closed budget counts here even when the amount would not have fitted either.
    ++record.Closed;
  } else {
    ++record.Capacity;
  }
  return false;
}

void AdapterBudget::release(std::uint64_t amount) {
  std::uint64_t reserved = 0;
  {
    std::lock_guard lock(_mutex);
    if (amount <= _used) {
      _used -= amount;
      return;
    }
    // Kept for the message, which is logged after the lock is gone.
    reserved = _used;
    _used = 0;
  }
  log::error(kLogTag, "DRAXO adapter budget double release: released " + std::to_string(amount) + " of " +
                          std::to_string(reserved) + " reserved bytes");
}

void AdapterBudget::close() {
  std::lock_guard lock(_mutex);
  _closed = true;
}

BudgetDenialStats AdapterBudget::denialStats() const {
  std::lock_guard lock(_mutex);
  return _reasons;
}

std::uint64_t AdapterBudget::used() const {
  std::lock_guard lock(_mutex);
  return _used;
}

bool AdapterBudget::closed() const {
  std::lock_guard lock(_mutex);
  return _closed;
}

}  // namespace korvel::core::budget
