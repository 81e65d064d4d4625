#pragma once

// The nodes on which protocol 2 failed lately, for the life of the loaded core: a failed
// race writes the node's entry, a protocol 2 win or a successful background probe deletes it,
// and an entry older than draxo2Memory no longer counts, so such a node races protocol 2
// again after half an hour instead of never. The key is the SSH address of the plan's base
// endpoint. Thread-safe.

#include "lib/time/clock.h"

#include <chrono>
#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace korvel::core::pools {

// How long a node's protocol 2 failure keeps the next starts off protocol 2.
inline constexpr time::Duration draxo2Memory = std::chrono::minutes(30);

class draxo2FailureMemory {
 public:
  // Protocol 2 failed on `key` at `now` (the newest failure wins); entries that have aged
  // out are dropped on the way.
  void record(const std::string& key, time::MonoTime now);
  // Protocol 2 works on `key` again.
  void forget(const std::string& key);
  // The key has an entry younger than draxo2Memory at `now`.
  bool failedRecently(std::string_view key, time::MonoTime now) const;
  // Entries held, aged or not.
  std::size_t size() const;
  void clear();

 private:
  mutable std::mutex _mu;
  std::map<std::string, time::MonoTime, std::less<>> _failed;
};

// The process-wide memory.
draxo2FailureMemory& draxo2Failures();

// draxo2Failures().failedRecently(key, now).
bool draxo2FailedRecently(std::string_view key, time::MonoTime now);

// Forgets every node: for tests, which share the process-wide memory.
void resetDraxo2FailuresForTest();

}  // namespace korvel::core::pools
