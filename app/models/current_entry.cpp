/*
 * Reads the paired entry of an exit and counts the days left of its trial. CurrentEntry::fromJson
 * reads each member on its own and hands "trial" to EntryTrial::fromJson, so an unreadable trial
 * is left out while the rest of the entry stays. Instants are stored as read, and the local
 * calendar comes in only in daysLeft.
 */
#include "app/models/current_entry.h"

#include "app/models/entry_utc.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/time/civil_time.h"

namespace korvel::app {

namespace {

// An integer, or the text of a decimal one.
std::optional<std::int64_t> wholeOf(const json::Json& object, std::string_view key) {
  return json::lenientInteger(object, key, json::RealNumbers::refused);
}

// The local calendar date of an instant as a count of days since 1970-01-01.
std::int64_t localDay(time::WallTime at, const time::UtcOffsetAt& offset) {
  const time::CivilTime local = time::localCivil(at, offset);
  // Only the date fields are passed on, so the local date is counted as if it were a UTC one and
  // the offset no longer affects the day number.
  const std::optional<time::MicroTime> midnight =
      time::fromCivil(time::CivilTime{.year = local.year, .month = local.month, .day = local.day});
  if (!midnight) return 0;
  return std::chrono::floor<std::chrono::days>(midnight->time_since_epoch()).count();
}

}  // namespace

// With a trial ending on 10 March at 23:30 local time, 10 March 00:10 gives 0 and 9 March 23:50
// gives 1, although less than 24 hours remain.
std::int64_t EntryTrial::daysLeft(time::WallTime now, const time::UtcOffsetAt& offset) const {
  const time::WallTime end = std::chrono::time_point_cast<time::Duration>(until);
  // Calendar days, not 24-hour spans: a day with a clock change still counts as one.
  return localDay(end, offset) - localDay(now, offset);
}

std::optional<EntryTrial> EntryTrial::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<time::MicroTime> until = parseEntryUtc(json::presentMember(value, "until"));
  if (!until) return std::nullopt;
  return EntryTrial{.until = *until};
}

std::optional<CurrentEntry> CurrentEntry::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  CurrentEntry entry;
  entry.kind = entryKindOf(json::presentMember(value, "kind"));
  entry.state = entryStateOf(json::presentMember(value, "state"));
  entry.paidUntil = parseEntryUtc(json::presentMember(value, "paid_until"));
  // An empty optional compares unequal to true, so a missing member reads as false.
  entry.freeForever = json::booleanMember(value, "free_forever") == true;
  entry.speedLimitMbps = wholeOf(value, "speed_limit_mbps");
  if (const json::Json* trial = json::presentMember(value, "trial")) entry.trial = EntryTrial::fromJson(*trial);
  entry.holdUntil = parseEntryUtc(json::presentMember(value, "hold_until"));
  return entry;
}

}  // namespace korvel::app
