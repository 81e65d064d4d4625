#include "app/models/shared_capacity.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::optional<std::int64_t> countOf(const json::Json& data, const char* key) {
  const json::Json* value = json::presentMember(data, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(value->get<std::uint64_t>(), 1u << 30));
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) {
    const double v = value->get<double>();
    return std::isfinite(v) ? std::optional<std::int64_t>(static_cast<std::int64_t>(std::clamp(v, -1e9, 1e9))) : std::nullopt;
  }
  if (value->is_string()) return text::integerText(text::trim(value->get<std::string>()));
  return std::nullopt;
}

struct Counts {
  std::int64_t availableNow;
  std::int64_t maxAvailable;
  std::int64_t estimatedWaitMinutes;
};

Counts countsOf(const json::Json& data) {
  Counts counts{};
  counts.availableNow = std::clamp<std::int64_t>(countOf(data, "available_now").value_or(0), 0, kSharedCapacityMaxSeats);
  counts.maxAvailable = std::clamp<std::int64_t>(countOf(data, "max_available").value_or(counts.availableNow),
                                                 counts.availableNow, kSharedCapacityMaxSeats);
  counts.estimatedWaitMinutes =
      std::clamp<std::int64_t>(countOf(data, "estimated_wait_minutes").value_or(0), 0, kSharedCapacityMaxWaitMinutes);
  return counts;
}

}  // namespace

SharedCapacity SharedCapacity::fromJson(const json::Json& data) {
  const Counts counts = countsOf(data);
  return SharedCapacity{.availableNow = counts.availableNow,
                        .maxAvailable = counts.maxAvailable,
                        .canGrow = json::booleanMember(data, "can_grow").value_or(false),
                        .estimatedWaitMinutes = counts.estimatedWaitMinutes};
}

SharedCapacityRequest SharedCapacityRequest::fromJson(const json::Json& data) {
  const Counts counts = countsOf(data);
  SharedCapacityRequest request;
  request.id = countOf(data, "id").value_or(0);
  if (const json::Json* state = json::presentMember(data, "state")) request.state = std::string(text::trim(json::valueText(*state)));
  request.ready = json::booleanMember(data, "ready").value_or(false);
  request.availableNow = counts.availableNow;
  request.maxAvailable = counts.maxAvailable;
  request.estimatedWaitMinutes = counts.estimatedWaitMinutes;
  return request;
}

}  // namespace korvel::app
