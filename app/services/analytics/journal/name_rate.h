#pragma once

// NameRate: how many events of each name were counted in the current minute, for a
// per-name cap such as 300 "navigation_changed" a minute.
//
//   NameRate rate;
//   if (!rate.take("navigation_changed", nowMs, TelemetryCaps::namePerMinute())) drop();
//
// Minutes are fixed buckets of 60,000 ms counted from the Unix epoch. The table is bounded:
// when a name starts a new minute while more than 500 names are tracked, every name is
// forgotten first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvel::app {

class NameRate {
 public:
  static constexpr std::int64_t kMinuteMs = 60'000;
  static constexpr std::size_t kMaximumNames = 500;

  // Counts one event of `name` at `nowMs`; true while the name's count in this minute is at
  // most `limit`. A limit of 0 or less allows without counting.
  bool take(std::string_view name, std::int64_t nowMs, std::int64_t limit);

  std::size_t trackedNames() const { return _names.size(); }

 private:
  struct Count {
    std::int64_t minute = 0;
    std::int64_t count = 0;
  };
  std::unordered_map<std::string, Count> _names;
};

}  // namespace korvel::app
