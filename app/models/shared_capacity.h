#pragma once

// Shared VPN capacity: how many shared seats a location can offer for a price now, how many
// it can offer at most, whether it can grow and in how many minutes; a request the backend
// opened to prepare more seats, which the client polls and may cancel; and the refusal of a
// shared order for lack of seats that carries them.
//
//   std::optional<SharedCapacityAnswer> answer = SharedCapacityAnswer::fromResponse(reply.data);
//   if (answer && answer->capacityRequest) ... poll answer->capacityRequest->id ...
//
// Counts are read leniently (numbers truncated toward zero, texts parsed, a fallback for
// anything else) and clamped, so a wild answer never offers more seats than a pool holds.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

inline constexpr std::int64_t kSharedCapacityMaxSeats = 1000;
inline constexpr std::int64_t kSharedCapacityMaxEtaMinutes = 100000;

inline constexpr const char* kSharedCapacityLimited = "shared_capacity_limited";
inline constexpr const char* kSharedCapacityPreparing = "shared_capacity_preparing";

struct SharedCapacity {
  // "available_now": 0 to 1000.
  std::int64_t availableNow = 0;
  // "max_available" (availableNow when it does not read): availableNow to 1000.
  std::int64_t maxAvailable = 0;
  // "can_grow": true only for the JSON value true.
  bool canGrow = false;
  // "eta_minutes": 0 to 100000.
  std::int64_t etaMinutes = 0;

  static SharedCapacity fromJson(const json::Json& data);
  friend bool operator==(const SharedCapacity&, const SharedCapacity&) = default;
};

struct SharedCapacityRequest {
  // "id"; 0 when it does not read.
  std::int64_t id = 0;
  // "state" as text: "waiting", "expired", "failed", ...; "" when missing.
  std::string state;
  // "ready": true only for the JSON value true.
  bool ready = false;
  std::int64_t availableNow = 0;
  std::int64_t maxAvailable = 0;
  std::int64_t etaMinutes = 0;

  static SharedCapacityRequest fromJson(const json::Json& data);

  bool isWaiting() const { return state == "waiting"; }
  bool isReady() const { return isWaiting() && ready; }
  bool isFailed() const { return state == "expired" || state == "failed"; }

  friend bool operator==(const SharedCapacityRequest&, const SharedCapacityRequest&) = default;
};

// The refusal of a shared order because the location has too few seats.
struct SharedCapacityAnswer {
  // kSharedCapacityLimited or kSharedCapacityPreparing.
  std::string code;
  SharedCapacity capacity;
  // Always present, with an id above 0, for kSharedCapacityPreparing.
  std::optional<SharedCapacityRequest> capacityRequest;

  // From a refusal body: its "error_code", "capacity" and "capacity_request". None for a body
  // that is not an object or names another code. A "preparing" body without a request of a
  // positive id reads as "limited" without a request.
  static std::optional<SharedCapacityAnswer> fromResponse(const json::Json& body);

  bool preparing() const { return code == kSharedCapacityPreparing; }
  // The seats that can be offered at once: maxAvailable while limited, availableNow while
  // preparing.
  std::int64_t offerable() const { return preparing() ? capacity.availableNow : capacity.maxAvailable; }

  friend bool operator==(const SharedCapacityAnswer&, const SharedCapacityAnswer&) = default;
};

}  // namespace korvel::app
