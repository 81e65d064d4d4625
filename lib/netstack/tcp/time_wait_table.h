#pragma once

#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/tcp/connection.h"
#include "lib/time/clock.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <unordered_map>

namespace korvel::netstack::tcp {

// Connections in TIME-WAIT, reduced to what answers late segments. The table is bounded:
// when it is full the oldest entry is recycled, so a flood of short connections cannot
// exhaust memory. Strand only.
class TimeWaitTable {
 public:
  struct Entry {
    TimeWaitInfo info;
    time::MonoTime expires{};
  };

  explicit TimeWaitTable(std::size_t capacity) : _capacity(capacity) {}

  // Adds (or refreshes) an entry; answers how many older entries were recycled for room.
  std::size_t add(const TransportEndpointId& id, const TimeWaitInfo& info, time::MonoTime expires);
  Entry* find(const TransportEndpointId& id);
  void erase(const TransportEndpointId& id) { _entries.erase(id); }
  // Restarts an entry's time (a retransmitted FIN was acknowledged again).
  void refresh(const TransportEndpointId& id, time::MonoTime expires);
  // Drops every entry due by `now`; answers the next expiry, if any.
  std::optional<time::MonoTime> expire(time::MonoTime now);
  void clear();
  std::size_t size() const { return _entries.size(); }

 private:
  struct Due {
    time::MonoTime at;
    TransportEndpointId id;
  };

  void compact();

  std::size_t _capacity;
  std::unordered_map<TransportEndpointId, Entry, TransportEndpointIdHash> _entries;
  // Expiries in order (all entries last equally long); refreshed or erased entries leave
  // stale items that are skipped.
  std::deque<Due> _order;
};

}  // namespace korvel::netstack::tcp
