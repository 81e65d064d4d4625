/*
 * Decides whether an invite offer may be shown, from a small record kept as JSON text. The record
 * works as a value: shown and closed return changed copies and leave the original alone, so a
 * caller must keep the result and store its encoded form. Text that cannot be read as a record
 * decodes to a fresh one, for which the offer is due.
 */
#include "app/features/referral_prompts/after_payment/invite_frequency.h"

#include <cstdint>

#include "lib/json/reader.h"

namespace korvel::app {

namespace {

// A whole number of 1 or more; anything else (smaller, a real, a text, none) is 0.
std::int64_t positiveCount(const json::Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return 0;
  // A number above INT64_MAX is tested while still unsigned, as the cast would turn it negative.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(value);
  }
  const auto value = it->get<std::int64_t>();
  return value >= 1 ? value : 0;
}

// Rounds down for times before the epoch too, where a plain duration_cast would round towards
// zero.
std::int64_t floorMillis(time::WallTime t) {
  return std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

bool InviteFrequency::due(time::WallTime now, const std::string& tier) const {
  if (ignored >= kIgnoredLimit) return false;
  if (!lastShown) return true;
  // A tier not shown yet skips the pause: after a "personal" show yesterday, "shared" is due
  // today, and showing it restarts the pause for both.
  if (!tiers.contains(tier)) return true;
  return floorMillis(now) - *lastShown >= std::chrono::duration_cast<std::chrono::milliseconds>(kPause).count();
}

InviteFrequency InviteFrequency::shown(time::WallTime now, const std::string& tier) const {
  InviteFrequency next = *this;
  next.shows += 1;
  next.lastShown = floorMillis(now);
  next.tiers.insert(tier);
  return next;
}

InviteFrequency InviteFrequency::closed(bool acted) const {
  InviteFrequency next = *this;
  next.ignored = acted ? 0 : ignored + 1;
  return next;
}

std::string InviteFrequency::encode() const {
  json::Json record = json::Json::object();
  record["shows"] = shows;
  if (lastShown) record["last_shown"] = *lastShown;
  record["ignored"] = ignored;
  json::Json list = json::Json::array();
  for (const std::string& tier : tiers) list.push_back(tier);
  record["tiers"] = std::move(list);
  return record.dump();
}

InviteFrequency InviteFrequency::decode(const std::optional<std::string>& text) {
  if (!text) return {};
  const std::optional<json::Json> parsed = json::readBounded(*text, kMaxStoredBytes);
  if (!parsed || !parsed->is_object()) return {};
  InviteFrequency record;
  record.shows = positiveCount(*parsed, "shows");
  if (const std::int64_t last = positiveCount(*parsed, "last_shown"); last > 0) record.lastShown = last;
  record.ignored = positiveCount(*parsed, "ignored");
  const auto tiers = parsed->find("tiers");
  // An empty list still counts as a list, so no tier is added for it even when shows is 1 or more.
  if (tiers != parsed->end() && tiers->is_array()) {
    for (const json::Json& tier : *tiers) {
      if (tier.is_string()) record.tiers.insert(tier.get<std::string>());
    }
  } else if (record.shows >= 1) {
    record.tiers.insert("personal");
  }
  return record;
}

}  // namespace korvel::app
