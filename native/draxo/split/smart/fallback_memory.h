#pragma once

// The smart-split fallback memory of one tunnel start: destinations whose direct path
// failed, sent through the tunnel for the next ten minutes, by name and by address.

#include "lib/time/clock.h"

#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace korvel::core::split {

// "host:" and the name (trimmed, lower case, one trailing dot dropped), or "ip:" and the
// address when the host is empty or an address.
std::string fallbackKey(std::string_view host, std::string_view ip);

class fallbackMemory {
 public:
  explicit fallbackMemory(const time::Clock& clock) : _clock(clock) {}

  void mark(std::string_view host, std::string_view ip);
  bool holds(std::string_view host, std::string_view ip) const;

 private:
  const time::Clock& _clock;
  mutable std::shared_mutex _mu;
  std::map<std::string, time::MonoTime, std::less<>> _until;
};

}  // namespace korvel::core::split
