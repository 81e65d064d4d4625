#include "app/models/shared_capacity.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"

namespace korvel::app {

namespace {

// A number truncated toward zero; any other value (a missing one as the empty text) parsed
// from its text; `fallback` when that fails.
std::int64_t leniently(const json::Json& data, const char* key, std::int64_t fallback) {
  const json::Json* value = json::presentMember(data, key);
  if (value != nullptr && value->is_number()) {
    if (std::optional<std::int64_t> whole = json::integerValue(*value)) return *whole;
    const double real = value->get<double>();
    if (!std::isfinite(real)) return fallback;
    return static_cast<std::int64_t>(std::trunc(std::clamp(real, -9.0e18, 9.0e18)));
  }
  const std::string text = value == nullptr ? std::string() : json::valueText(*value);
  return text::integerText(text).value_or(fallback);
}

struct Counts {
  std::int64_t availableNow = 0;
  std::int64_t maxAvailable = 0;
  std::int64_t etaMinutes = 0;
};

Counts countsOf(const json::Json& data) {
  Counts counts;
  counts.availableNow = std::clamp<std::int64_t>(leniently(data, "available_now", 0), 0, kSharedCapacityMaxSeats);
  counts.maxAvailable = std::clamp<std::int64_t>(leniently(data, "max_available", counts.availableNow),
                                                 counts.availableNow, kSharedCapacityMaxSeats);
  counts.etaMinutes = std::clamp<std::int64_t>(leniently(data, "eta_minutes", 0), 0, kSharedCapacityMaxEtaMinutes);
  return counts;
}

bool isTrue(const json::Json& data, const char* key) { return json::booleanMember(data, key).value_or(false); }

}  // namespace

SharedCapacity SharedCapacity::fromJson(const json::Json& data) {
  const Counts counts = countsOf(data);
  return SharedCapacity{.availableNow = counts.availableNow,
                        .maxAvailable = counts.maxAvailable,
                        .canGrow = isTrue(data, "can_grow"),
                        .etaMinutes = counts.etaMinutes};
}

SharedCapacityRequest SharedCapacityRequest::fromJson(const json::Json& data) {
  const Counts counts = countsOf(data);
  SharedCapacityRequest request;
  request.id = leniently(data, "id", 0);
  if (const json::Json* state = json::presentMember(data, "state")) request.state = json::valueText(*state);
  request.ready = isTrue(data, "ready");
  request.availableNow = counts.availableNow;
  request.maxAvailable = counts.maxAvailable;
  request.etaMinutes = counts.etaMinutes;
  return request;
}

std::optional<SharedCapacityAnswer> SharedCapacityAnswer::fromResponse(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  const json::Json* codeValue = json::presentMember(body, "error_code");
  std::string code = codeValue == nullptr ? std::string() : json::valueText(*codeValue);
  if (code != kSharedCapacityLimited && code != kSharedCapacityPreparing) return std::nullopt;

  std::optional<SharedCapacityRequest> request;
  if (const json::Json* sent = json::objectMember(body, "capacity_request")) request = SharedCapacityRequest::fromJson(*sent);
  SharedCapacity capacity;
  if (const json::Json* sent = json::objectMember(body, "capacity")) {
    capacity = SharedCapacity::fromJson(*sent);
  } else if (request) {
    capacity = SharedCapacity{.availableNow = request->availableNow,
                              .maxAvailable = request->maxAvailable,
                              .canGrow = false,
                              .etaMinutes = request->etaMinutes};
  }
  if (code == kSharedCapacityPreparing && (!request || request->id <= 0)) {
    return SharedCapacityAnswer{.code = kSharedCapacityLimited, .capacity = capacity};
  }
  return SharedCapacityAnswer{.code = std::move(code), .capacity = capacity, .capacityRequest = std::move(request)};
}

}  // namespace korvel::app
