#pragma once

// One entry of a blocked-event log, and where the split dialer sends its refusals.

#include "lib/time/clock.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::core::split {

struct BlockedEvent {
  std::uint64_t Seq = 0;   // "seq": the log's sequence number at the last update
  time::WallTime At{};     // "at": last occurrence
  time::WallTime First{};  // "first": first occurrence
  std::string Host;        // "host": the name or address the flow asked for
  std::string Rule;        // "rule": the block domain or prefix that matched
  int Port = 0;            // "port": 0 for pings and ports that are no number
  std::string Network;     // "network": "tcp", "udp" or "icmp"
  bool Page = false;       // "page": a block page was served at least once
  int Count = 1;           // "count": occurrences merged into it
  std::string Source;      // "source": "company" or empty (left out of the JSON)
};

// Takes one refusal. The process-wide log is one; a tunnel start's blocked history (which
// may drop events of a superseded start) is another.
class BlockedEventSink {
 public:
  virtual ~BlockedEventSink() = default;
  virtual void addSourced(std::string_view host, std::string_view rule, std::string_view network, int port,
                          bool page, std::string_view source) = 0;
};

}  // namespace korvel::core::split
