#pragma once

// BlockedSite: one site that a block rule of the tunnel stopped, as the tunnel core's
// blocked-site events report it: the event's sequence number, when it last happened, the
// host asked for, the rule that matched (the host when the event names none), whether the
// block page was shown, how many times it happened and who made the rule ("company" or
// empty).

#include <cstdint>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

struct BlockedSite {
  std::int64_t seq = 0;
  time::WallTime at{};
  std::string host;
  std::string rule;
  bool page = false;
  int count = 1;
  std::string source;

  bool operator==(const BlockedSite&) const = default;
  // The identity of a shown notice: the sequence number, host and count.
  std::string identity() const { return std::to_string(seq) + ":" + host + ":" + std::to_string(count); }
};

}  // namespace korvel::app
