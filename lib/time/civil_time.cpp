#include "lib/time/civil_time.h"

#include <charconv>
#include <cstdint>

namespace korvel::time {
namespace {

using std::chrono::days;
using std::chrono::microseconds;

// The Gregorian calendar repeats every 400 years, which are exactly 146097 days (a whole
// number of weeks). std::chrono's year spans only ±32767, so dates are moved by whole cycles
// into the years 0..399 (or 1970..2369 the other way round), converted there and moved back.
constexpr std::int64_t kCycleDays = 146097;
constexpr std::int64_t kCycleYears = 400;
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

CivilTime toCivil(MicroTime t) {
  const std::int64_t micros = t.time_since_epoch().count();
  const std::int64_t dayCount = floorDiv(micros, kMicrosPerDay);
  std::int64_t timeOfDay = micros - dayCount * kMicrosPerDay;

  const std::int64_t cycles = floorDiv(dayCount, kCycleDays);
  const std::chrono::sys_days shifted{days(dayCount - cycles * kCycleDays)};
  const std::chrono::year_month_day ymd{shifted};

  CivilTime civil;
  civil.year = static_cast<int>(ymd.year()) + static_cast<int>(cycles * kCycleYears);
  civil.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  civil.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  civil.microsecond = static_cast<int>(timeOfDay % 1'000'000);
  timeOfDay /= 1'000'000;
  civil.second = static_cast<int>(timeOfDay % 60);
  timeOfDay /= 60;
  civil.minute = static_cast<int>(timeOfDay % 60);
  civil.hour = static_cast<int>(timeOfDay / 60);
  return civil;
}

std::optional<MicroTime> fromCivil(const CivilTime& c) {
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour < 0 || c.hour > 23 ||
      c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59 || c.microsecond < 0 ||
      c.microsecond > 999'999) {
    return std::nullopt;
  }
  const std::int64_t cycles = floorDiv(c.year, kCycleYears);
  const int shiftedYear = static_cast<int>(c.year - cycles * kCycleYears);  // 0..399
  const std::chrono::year_month_day ymd{std::chrono::year(shiftedYear),
                                        std::chrono::month(static_cast<unsigned>(c.month)),
                                        std::chrono::day(static_cast<unsigned>(c.day))};
  if (!ymd.ok()) return std::nullopt;
  const std::int64_t dayCount =
      std::chrono::sys_days(ymd).time_since_epoch().count() + cycles * kCycleDays;
  const std::int64_t timeOfDay =
      ((std::int64_t{c.hour} * 60 + c.minute) * 60 + c.second) * 1'000'000 + c.microsecond;
  std::int64_t micros = 0;
  if (__builtin_mul_overflow(dayCount, kMicrosPerDay, &micros) ||
      __builtin_add_overflow(micros, timeOfDay, &micros)) {
    return std::nullopt;
  }
  return MicroTime(microseconds(micros));
}

std::optional<MicroTime> addChecked(MicroTime t, std::chrono::microseconds delta) {
  std::int64_t micros = 0;
  if (__builtin_add_overflow(t.time_since_epoch().count(), delta.count(), &micros)) {
    return std::nullopt;
  }
  return MicroTime(microseconds(micros));
}

void appendZeroPadded(std::string& out, std::int64_t value, int width) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto n = end - digits; n < width; ++n) out += '0';
  out.append(digits, end);
}

void appendMonthToSecond(std::string& out, const CivilTime& civil) {
  out += '-';
  appendZeroPadded(out, civil.month, 2);
  out += '-';
  appendZeroPadded(out, civil.day, 2);
  out += 'T';
  appendTimeOfDay(out, civil);
}

void appendTimeOfDay(std::string& out, const CivilTime& civil) {
  appendZeroPadded(out, civil.hour, 2);
  out += ':';
  appendZeroPadded(out, civil.minute, 2);
  out += ':';
  appendZeroPadded(out, civil.second, 2);
}

}  // namespace korvel::time
