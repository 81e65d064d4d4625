#include "native/draxo/tunnel/forward/udp_flow_table.h"

#include <algorithm>
#include <utility>

namespace korvel::core::tunnel {

UdpFlowTable::Entry::Entry(std::function<void()> close, time::MonoTime now)
    : _lastActive(now.time_since_epoch().count()), _close(std::move(close)) {}

bool UdpFlowTable::Entry::beginRelay() {
  int expected = kHeld;
  return _state.compare_exchange_strong(expected, kRelaying);
}

void UdpFlowTable::Entry::endRelay() {
  int expected = kRelaying;
  (void)_state.compare_exchange_strong(expected, kHeld);
}

std::shared_ptr<UdpFlowTable::Entry> UdpFlowTable::add(std::function<void()> close, time::MonoTime now) {
  auto entry = std::make_shared<Entry>(std::move(close), now);
  std::lock_guard lock(_mu);
  _entries.push_back(entry);
  return entry;
}

void UdpFlowTable::remove(const std::shared_ptr<Entry>& entry) {
  std::lock_guard lock(_mu);
  auto found = std::find(_entries.begin(), _entries.end(), entry);
  if (found == _entries.end()) return;
  *found = std::move(_entries.back());
  _entries.pop_back();
}

bool UdpFlowTable::takeOverIdlest() {
  std::shared_ptr<Entry> taken;
  {
    std::lock_guard lock(_mu);
    for (;;) {
      auto idlest = _entries.end();
      for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if ((*it)->_state.load() == Entry::kRelaying) continue;
        if (idlest == _entries.end() || (*it)->_lastActive.load(std::memory_order_relaxed) <
                                            (*idlest)->_lastActive.load(std::memory_order_relaxed)) {
          idlest = it;
        }
      }
      if (idlest == _entries.end()) break;
      int was = Entry::kHeld;
      if (!(*idlest)->_state.compare_exchange_strong(was, Entry::kGone) && was == Entry::kRelaying) {
        continue;  // it began a write just now: look again
      }
      std::shared_ptr<Entry> candidate = *idlest;
      *idlest = std::move(_entries.back());
      _entries.pop_back();
      // A flow ending right now gives its slot back to the free set itself.
      if (was == Entry::kHeld) {
        taken = std::move(candidate);
        break;
      }
    }
  }
  if (!taken) return false;
  _takenOver.fetch_add(1);
  taken->_close();
  return true;
}

std::size_t UdpFlowTable::size() const {
  std::lock_guard lock(_mu);
  return _entries.size();
}

}  // namespace korvel::core::tunnel
