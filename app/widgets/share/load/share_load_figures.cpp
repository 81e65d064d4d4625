/*
 * Reads a service's share-load record into typed figures and applies the zone and key-limit rules
 * to them. of() turns the record into JSON and hands it to fromJson(), so both entries share one
 * set of reading rules. A missing or mistyped field ends as a default or an empty optional, not as
 * an error.
 */
#include "app/widgets/share/load/share_load_figures.h"

#include <algorithm>
#include <cmath>

#include "lib/text/number_text.h"

namespace korvel::app {

namespace {

// Null for a non-object as well as for a missing key, so fromJson() needs no shape check. The
// pointer refers into the object and must not outlive it.
const json::Json* member(const json::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A number truncated towards zero; a text parsed as an integer; anything else the default.
std::int64_t lenientInt(const json::Json* value, std::int64_t fallback) {
  if (value == nullptr) return fallback;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_float()) {
    const double d = value->get<double>();
    // The check comes before the cast, because converting a double that the integer type cannot
    // hold is undefined. 72.9 gives 72, while NaN gives the default.
    if (!std::isfinite(d) || std::fabs(d) > 9e15) return fallback;
    return static_cast<std::int64_t>(std::trunc(d));
  }
  if (value->is_string()) return text::integerText(value->get<std::string>()).value_or(fallback);
  return fallback;
}

std::optional<std::int64_t> integerOnly(const json::Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

// A number 1 or a text "true" counts as false.
bool literalTrue(const json::Json* value) { return value != nullptr && value->is_boolean() && value->get<bool>(); }

}  // namespace

ShareLoadFigures ShareLoadFigures::of(const ShareLoad& load) { return fromJson(load.toJson()); }

ShareLoadFigures ShareLoadFigures::fromJson(const json::Json& value) {
  ShareLoadFigures load;
  load.guests = lenientInt(member(value, "guests"), 0);
  load.guestsToday = lenientInt(member(value, "guests_today"), 0);
  load.measured = literalTrue(member(value, "measured"));
  load.nowPct = std::clamp<std::int64_t>(lenientInt(member(value, "now_pct"), 0), 0, 100);
  load.peak24hPct = std::clamp<std::int64_t>(lenientInt(member(value, "peak_24h_pct"), 0), 0, 100);
  load.fresh = literalTrue(member(value, "fresh"));
  load.yellowPct = lenientInt(member(value, "yellow_pct"), 60);
  load.redPct = lenientInt(member(value, "red_pct"), 85);
  if (const json::Json* hourly = member(value, "hourly"); hourly != nullptr && hourly->is_array()) {
    // An unreadable hour stays in the list as -1, so later hours keep their positions: [40, null,
    // 72.9] becomes 40, -1, 72.
    for (const json::Json& hour : *hourly) load.hourly.push_back(lenientInt(&hour, -1));
  }
  load.maxInvitations = integerOnly(member(value, "max_invitations"));
  load.draxoKeyLimit = integerOnly(member(value, "draxo_key_limit"));
  load.draxoKeyWindowHours = integerOnly(member(value, "draxo_key_window_hours"));
  load.draxoKeysUsed = integerOnly(member(value, "draxo_keys_used"));
  if (const json::Json* semantics = member(value, "draxo_count_semantics"); semantics != nullptr && semantics->is_string()) {
    load.draxoCountSemantics = semantics->get<std::string>();
  }
  return load;
}

ShareLoadZone ShareLoadFigures::zoneOf(std::int64_t pct) const {
  // Red is tested first, so it wins when the thresholds are crossed: with yellow 90 and red 80, a
  // load of 85 is red. With the defaults, 60 is already yellow and 85 already red.
  if (pct >= redPct) return ShareLoadZone::red;
  if (pct < yellowPct) return ShareLoadZone::green;
  return ShareLoadZone::yellow;
}

bool ShareLoadFigures::keyLimitKnown() const {
  // True guarantees that both the limit and the window hold a value and that the limit is above
  // zero; SharingCapacity dereferences them on that ground.
  return draxoCountSemantics == kRollingKeysSemantics && draxoKeyLimit && *draxoKeyLimit > 0 && draxoKeyWindowHours;
}

}  // namespace korvel::app
