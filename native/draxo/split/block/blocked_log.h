#pragma once

// The blocked-event log: the newest 100 refusals, repeats of one host and rule within a
// minute merged into one event, read by the runner as a JSON array, newest first.
//
//   [{"seq":3,"at":"2026-01-01T01:00:05+01:00","first":"2026-01-01T01:00:00+01:00",
//     "host":"ads.example","rule":"ads.example","port":443,"network":"tcp","page":false,
//     "count":2}]

#include "lib/time/clock.h"
#include "lib/time/local_time.h"
#include "native/draxo/split/block/blocked_event.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::split {

inline constexpr std::size_t kSplitBlockedKeep = 100;
inline constexpr auto kSplitBlockedMerge = std::chrono::seconds(60);

class blockedLog final : public BlockedEventSink {
 public:
  // Times are read from `clock` and written at the zone offset `offset` gives.
  explicit blockedLog(const time::Clock& clock, time::UtcOffsetAt offset = time::processUtcOffset);

  void addSourced(std::string_view host, std::string_view rule, std::string_view network, int port, bool page,
                  std::string_view source) override;
  // The events newest first; "[]" when empty.
  std::string json() const;
  // Drops the events; the sequence keeps counting.
  void clear();

  std::vector<BlockedEvent> events() const;

 private:
  const time::Clock& _clock;
  time::UtcOffsetAt _offset;
  mutable std::mutex _mu;
  std::uint64_t _seq = 0;
  std::deque<BlockedEvent> _events;  // oldest first
};

// The process-wide log of dialers that have no blocked history, on the system clock.
blockedLog& splitBlockedLog();

}  // namespace korvel::core::split
