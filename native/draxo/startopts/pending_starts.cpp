/*
 * Keeps the pending starts under one mutex. Whoever erases an entry first decides about its
 * action: remove drops it, a cancel takes it out and runs it after unlocking, so it runs at most
 * once.
 */
#include "native/draxo/startopts/pending_starts.h"

#include <utility>
#include <vector>

namespace korvel::core::startopts {

bool PendingStarts::add(std::uint64_t start, CancelAction cancel) {
  std::lock_guard lock(_lock);
  return _starts.emplace(start, std::move(cancel)).second;
}

bool PendingStarts::remove(std::uint64_t start) {
  std::lock_guard lock(_lock);
  return _starts.erase(start) > 0;
}

bool PendingStarts::cancel(std::uint64_t start) {
  CancelAction action;
  {
    std::lock_guard lock(_lock);
    auto it = _starts.find(start);
    if (it == _starts.end()) return false;
    action = std::move(it->second);
    _starts.erase(it);
  }
  if (action) action();
  return true;
}

std::size_t PendingStarts::cancelAll() {
  std::map<std::uint64_t, CancelAction> starts;
  {
    std::lock_guard lock(_lock);
    // The swap empties the registry in one step; a start added while the actions run lands in the
    // new map and is not cancelled.
    starts.swap(_starts);
  }
  for (auto& [number, action] : starts) {
    if (action) action();
  }
  return starts.size();
}

std::size_t PendingStarts::size() const {
  std::lock_guard lock(_lock);
  return _starts.size();
}

}  // namespace korvel::core::startopts
