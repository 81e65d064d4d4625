#pragma once

// LocationRttCache: the process-wide memory of the last latency measured to each server
// location (keyed by the catalogue package's "location"), with the network vantage it was
// measured from. Kept in the preference "location_rtt_v1"; rows older than 24 h are never
// answered and are dropped at the next save.
//
//   co_await LocationRttCache::load();
//   LocationRttCache::record("fra-1", 42, LocationRttCache::kSourcePicker, {.context = ctx});
//   std::optional<LocationRtt> row = LocationRttCache::of("FRA-1");          // keys are normalised
//   std::optional<LocationRtt> fresh = LocationRttCache::reusable("fra-1", ctx);
//   auto handle = LocationRttCache::changes().addScopedListener(redraw);
//
// Every accepted change raises `changes` by one and queues one save, which runs right after
// the current step of the event loop: any number of changes within one step make one write.
// A save first waits for the load, so it never replaces stored rows that were not read yet.
// Nothing here fails: a damaged stored text loads nothing (or the rows before the damage)
// and is replaced by the next save; a failed write is retried by the next change.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

// One remembered measurement.
struct LocationRtt {
  // Whole milliseconds, at least 1.
  int ms = 1;
  // When it was measured (kept with millisecond precision).
  time::WallTime at{};
  // Who measured it (LocationRttCache::kSource...); empty when unknown.
  std::string src;
  // The vantage context it was measured under (RttVantage::contextFor); none when unknown.
  std::optional<std::string> ctx;

  // The cache's clock minus `at`; negative when the clock went back since.
  time::Duration age() const;
  // "LocationRtt(42 ms, picker_probe, <time>, d:...)" for logs.
  std::string toString() const;

  friend bool operator==(const LocationRtt&, const LocationRtt&) = default;
};

class LocationRttCache {
 public:
  static constexpr const char* kPreferenceKey = "location_rtt_v1";
  // The stored text is read only up to this size; a longer one counts as damaged.
  static constexpr std::size_t kMaxStoredBytes = 1024 * 1024;
  static constexpr time::Duration kMaxAge = std::chrono::hours(24);
  // `reusable` answers rows measured at most this long ago ...
  static constexpr time::Duration kReuseMaxAge = std::chrono::seconds(600);
  // ... or at most this far in the future (the clock went back).
  static constexpr time::Duration kReuseMaxAhead = std::chrono::seconds(60);

  static constexpr const char* kSourceBestLocation = "best_location";
  static constexpr const char* kSourceNopayBest = "nopay_best";
  static constexpr const char* kSourcePicker = "picker_probe";
  static constexpr const char* kSourceNopayPick = "nopay_pick";

  struct RecordOptions {
    std::optional<std::string> context;
  };

  // Reads the stored table once per process; every call answers the same operation. Rows
  // recorded before it ends are kept unless the stored row is newer. Never fails.
  static toolkit::async::Future<void> load();
  // Stores one measurement taken now; refused (false, nothing changes) when the normalised
  // key is empty or ms is below 1.
  static bool record(std::string_view key, int ms, std::string src = kSourceBestLocation, RecordOptions options = {});
  // Stores every row as `record` does, all with one time, context and source; `changes` is
  // raised once when any row was accepted. Answers the number accepted.
  static int recordAll(const std::map<std::string, int>& rows, std::optional<std::string> context,
                       std::string src = kSourceBestLocation);

  // The key's row when it is at most 24 h old.
  static std::optional<LocationRtt> of(std::string_view key);
  // Over the keys in order, the row of smallest ms that `of` answers; the first of equal rows
  // wins. None when no key has a row.
  static std::optional<LocationRtt> bestOf(const std::vector<std::string>& keys);
  // The key's row when a context is given, the row carries the same context and its age lies
  // between -60 s and 600 s inclusive.
  static std::optional<LocationRtt> reusable(std::string_view key, const std::optional<std::string>& context);

  // The time source of the cache and of the picker's refresher (the executor's wall clock).
  static time::WallTime clock();
  // Raised by one after every change of the table.
  static toolkit::async::ValueNotifier<int>& changes();

  // Trimmed and lower-cased: the form every lookup and write uses.
  static std::string normalizeKey(std::string_view key);

  // Forgets the table, the load and any queued save; the counter goes back to 0 (tests,
  // before each world).
  static void reset();
};

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::LocationRtt> {
  std::size_t operator()(const korvel::app::LocationRtt& rtt) const noexcept;
};
