#pragma once

// ConnectionFailureMemory: when the last connection failure happened, kept under
// "connection_failure_memory.last.v1" as whole milliseconds since the Unix epoch (UTC). A
// failure is recent for 72 hours, the end included; one stamped in the future (the clock
// went back) counts as recent.
//
//   ConnectionFailureMemory::instance().recordFailure();
//   bool recent = co_await ConnectionFailureMemory::instance().hadRecentFailure();

#include <optional>

#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class ConnectionFailureMemory {
 public:
  static constexpr const char* kPreferenceKey = "connection_failure_memory.last.v1";

  static ConnectionFailureMemory& instance();

  // The future ends when the write has ended (never fails).
  toolkit::async::Future<void> recordFailure();
  // Once per process; the later of memory and store wins.
  toolkit::async::Future<void> load();
  toolkit::async::Future<bool> hadRecentFailure();

  const std::optional<time::WallTime>& lastFailure() const { return _last; }

 private:
  static toolkit::async::Task<> writeMillis(std::int64_t ms);
  toolkit::async::Task<> loadTask();
  toolkit::async::Task<bool> recentTask();

  std::optional<time::WallTime> _last;
  bool _loaded = false;
  toolkit::async::Future<void> _loading;
};

}  // namespace korvel::app
