#pragma once

// The per-application route of one flow as the split dialer takes it: the hint ("direct"
// or an exit) and where the dialer counts what it did with it.

#include <memory>
#include <string>

namespace korvel::core::split {

class RouteCounters {
 public:
  virtual ~RouteCounters() = default;
  virtual void countDirect() = 0;    // the hint sent the flow direct
  virtual void countHinted() = 0;    // an exit hint opened the flow
  virtual void countFallback() = 0;  // the entry could not carry the hint; the plan decided
};

struct AppDestination {
  std::string hint;                         // empty: no route
  std::shared_ptr<RouteCounters> counters;  // may be empty
};

}  // namespace korvel::core::split
