#pragma once

// ShareLoadFigures: the figures of a share load (ShareLoad, the record a service carries as
// the backend sent it) as the share-load views read them: the guests, the current and
// 24-hour peak load in per cent with the yellow and red thresholds, the hourly history
// (oldest first, -1 for an hour without a value) and the limit on the Draxo keys the guests
// may hold; and the zone rule.
//
//   ShareLoadFigures load = ShareLoadFigures::of(*service->shareLoad());
//   if (load.measured && load.zone() == ShareLoadZone::red) ...

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/share_load.h"
#include "lib/json/json.h"

namespace korvel::app {

enum class ShareLoadZone { green, yellow, red };

struct ShareLoadFigures {
  // The count rule the key limit is given for; any other is not understood.
  static constexpr const char* kRollingKeysSemantics = "distinct_non_revoked_keys_rolling_24h";

  // Integers are read leniently (a number truncated, a text parsed, else the default); the
  // two loads are clamped to 0..100, the thresholds are not; the key-limit fields are kept
  // only when they are integer numbers, the count rule only when it is a text.
  static ShareLoadFigures of(const ShareLoad& load);
  static ShareLoadFigures fromJson(const json::Json& record);

  // The zone of a load value under these thresholds: red from "red_pct", green below
  // "yellow_pct", yellow between.
  ShareLoadZone zoneOf(std::int64_t pct) const;
  // The zone of the current load.
  ShareLoadZone zone() const { return zoneOf(nowPct); }
  // The key limit applies: the rolling count rule, a positive limit and a window.
  bool keyLimitKnown() const;

  std::int64_t guests = 0;
  std::int64_t guestsToday = 0;
  bool measured = false;
  std::int64_t nowPct = 0;
  std::int64_t peak24hPct = 0;
  bool fresh = false;
  std::int64_t yellowPct = 60;
  std::int64_t redPct = 85;
  std::vector<std::int64_t> hourly;
  std::optional<std::int64_t> maxInvitations;
  std::optional<std::int64_t> draxoKeyLimit;
  std::optional<std::int64_t> draxoKeyWindowHours;
  std::optional<std::int64_t> draxoKeysUsed;
  std::optional<std::string> draxoCountSemantics;

  friend bool operator==(const ShareLoadFigures&, const ShareLoadFigures&) = default;
};

}  // namespace korvel::app
