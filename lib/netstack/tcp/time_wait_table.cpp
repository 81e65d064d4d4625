#include "lib/netstack/tcp/time_wait_table.h"

namespace korvel::netstack::tcp {

std::size_t TimeWaitTable::add(const TransportEndpointId& id, const TimeWaitInfo& info, time::MonoTime expires) {
  std::size_t recycled = 0;
  if (_entries.find(id) == _entries.end()) {
    while (_capacity > 0 && _entries.size() >= _capacity && !_order.empty()) {
      const Due oldest = _order.front();
      _order.pop_front();
      auto it = _entries.find(oldest.id);
      if (it != _entries.end() && it->second.expires == oldest.at) {
        _entries.erase(it);
        ++recycled;
      }
    }
    if (_capacity == 0) return 0;
  }
  _entries[id] = Entry{info, expires};
  _order.push_back({expires, id});
  compact();
  return recycled;
}

TimeWaitTable::Entry* TimeWaitTable::find(const TransportEndpointId& id) {
  auto it = _entries.find(id);
  return it == _entries.end() ? nullptr : &it->second;
}

void TimeWaitTable::refresh(const TransportEndpointId& id, time::MonoTime expires) {
  auto it = _entries.find(id);
  if (it == _entries.end()) return;
  it->second.expires = expires;
  _order.push_back({expires, id});
  compact();
}

std::optional<time::MonoTime> TimeWaitTable::expire(time::MonoTime now) {
  while (!_order.empty()) {
    const Due& due = _order.front();
    auto it = _entries.find(due.id);
    const bool live = it != _entries.end() && it->second.expires == due.at;
    if (live && due.at > now) return due.at;
    if (live) _entries.erase(it);
    _order.pop_front();
  }
  return std::nullopt;
}

void TimeWaitTable::clear() {
  _entries.clear();
  _order.clear();
}

// Stale items (of refreshed or erased entries) are dropped once they outnumber the live
// ones, so the order queue stays within twice the table.
void TimeWaitTable::compact() {
  if (_order.size() <= 2 * _entries.size() + 16) return;
  std::deque<Due> live;
  for (const auto& due : _order) {
    auto it = _entries.find(due.id);
    if (it != _entries.end() && it->second.expires == due.at) live.push_back(due);
  }
  _order = std::move(live);
}

}  // namespace korvel::netstack::tcp
