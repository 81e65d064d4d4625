#pragma once

// What the process remembers of family verdicts: per endpoint pair and network, which
// address role is out and its probe back-off, for 30 minutes from the last write. In memory
// only; it outlives tunnels, so the next start on the same network begins with the failing
// family already out.

#include "lib/time/clock.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace korvel::core::pools {

inline constexpr time::Duration familyCacheTTL = std::chrono::seconds(1800);

struct familyCacheEntry {
  int role = 0;               // the role that is out
  time::Duration backoff{};   // its probe back-off
  time::MonoTime until{};     // when the entry expires
};

class familyCacheMap {
 public:
  // The entry while `now` is before its expiry; an expired entry is dropped.
  std::optional<familyCacheEntry> get(const std::string& key, time::MonoTime now);
  void put(const std::string& key, familyCacheEntry entry);
  void forget(const std::string& key);

 private:
  std::mutex _mu;
  std::map<std::string, familyCacheEntry> _entries;
};

// The one cache of the process.
familyCacheMap& familyCache();

}  // namespace korvel::core::pools
