#pragma once

// Shared VPN capacity: how many shared seats the pool has for a price now, how many it can
// have, whether it can grow and how long that takes; and a pending request for more
// capacity. Read from the "data" object of the capacity answers; counts are whole numbers
// (from numbers or their text) clamped to their ranges, so a wild answer cannot show more
// than the pool can hold.
//
//   std::optional<SharedCapacity> capacity = co_await sharedCapacity({.pricingId = "p-12"});
//   if (capacity && capacity->availableNow == 0 && capacity->canGrow) ... wait ...

#include <cstdint>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

inline constexpr std::int64_t kSharedCapacityMaxSeats = 1000;
inline constexpr std::int64_t kSharedCapacityMaxWaitMinutes = 100000;

struct SharedCapacity {
  // "available_now": 0 to 1000.
  std::int64_t availableNow = 0;
  // "max_available": from availableNow to 1000.
  std::int64_t maxAvailable = 0;
  // "can_grow": true only for the JSON value true.
  bool canGrow = false;
  // "estimated_wait_minutes": 0 to 100000.
  std::int64_t estimatedWaitMinutes = 0;

  static SharedCapacity fromJson(const json::Json& data);
  friend bool operator==(const SharedCapacity&, const SharedCapacity&) = default;
};

struct SharedCapacityRequest {
  // "id".
  std::int64_t id = 0;
  // "state" as the server names it ("pending", "preparing", "ready", "canceled", ...).
  std::string state;
  // "ready": true only for the JSON value true.
  bool ready = false;
  std::int64_t availableNow = 0;
  std::int64_t maxAvailable = 0;
  std::int64_t estimatedWaitMinutes = 0;

  static SharedCapacityRequest fromJson(const json::Json& data);
  friend bool operator==(const SharedCapacityRequest&, const SharedCapacityRequest&) = default;
};

}  // namespace korvel::app
