/*
 * Reads and writes RFC 3339 texts by fixed character positions. The parser converts the whole
 * seconds through CivilTime and MicroTime, and carries the fraction separately as nanoseconds
 * until the last step, because MicroTime would lose its final three digits. The formatter splits
 * the instant the same way, and the overload with an offset reuses the UTC text of a shifted
 * instant.
 */
#include "lib/time/rfc3339.h"

#include <cstdint>

#include "lib/time/civil_time.h"
#include "lib/time/micro_time.h"

namespace korvel::time {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The `count` digits at text[at] as a number, or -1 when one of them is no digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  // Running past the end also gives -1, so callers can ask for digits before checking the length.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// The minimum of 20 is the 19 characters up to the seconds plus at least one for the zone; it
// makes the fixed positions and text[19] valid to read.
std::optional<WallTime> parseRfc3339(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  CivilTime civil;
  civil.year = digits(text, 0, 4);
  civil.month = digits(text, 5, 2);
  civil.day = digits(text, 8, 2);
  civil.hour = digits(text, 11, 2);
  civil.minute = digits(text, 14, 2);
  civil.second = digits(text, 17, 2);
  if (civil.year < 0 || civil.month < 0 || civil.day < 0 || civil.hour < 0 || civil.minute < 0 ||
      civil.second < 0) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int64_t nanos = 0;
  if (text[at] == '.') {
    ++at;
    std::size_t count = 0;
    while (at < text.size() && isDigit(text[at])) {
      // A tenth digit is refused, not truncated, which also keeps nanos below one billion.
      if (++count > 9) return std::nullopt;
      nanos = nanos * 10 + (text[at] - '0');
      ++at;
    }
    if (count == 0) return std::nullopt;
    // Scales to nanoseconds by the digits read: ".05" gives 5 after two digits, and seven more
    // factors of ten make 50000000.
    for (; count < 9; ++count) nanos *= 10;
  }
  int offsetMinutes = 0;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int hours = digits(text, at + 1, 2);
    const int minutes = digits(text, at + 4, 2);
    // The length test has to come first, since it guards the read of text[at + 3].
    if (at + 6 > text.size() || text[at + 3] != ':' || hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
      return std::nullopt;
    }
    offsetMinutes = (hours * 60 + minutes) * (text[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;

  const std::optional<MicroTime> wholeSeconds = fromCivil(civil);
  if (!wholeSeconds) return std::nullopt;
  // An offset east of UTC is subtracted: 04:04:05+01:00 is 03:04:05Z.
  const std::optional<MicroTime> utc =
      addChecked(*wholeSeconds, -std::chrono::microseconds(std::chrono::minutes(offsetMinutes)));
  if (!utc) return std::nullopt;
  const std::optional<WallTime> wall = toWallTime(*utc);
  if (!wall) return std::nullopt;
  std::int64_t total = 0;
  // The whole second may fit in WallTime while the added fraction passes its upper end.
  if (__builtin_add_overflow(wall->time_since_epoch().count(), nanos, &total)) return std::nullopt;
  return WallTime(Duration(total));
}

std::string formatRfc3339(WallTime t) {
  // Flooring keeps nanos between 0 and 999999999 before 1970 as well: half a second before the
  // epoch is second -1 plus 500000000.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
  const std::int64_t nanos = (t - seconds).count();
  const CivilTime civil = toCivil(MicroTime(seconds));
  std::string out;
  appendZeroPadded(out, civil.year, 4);
  appendMonthToSecond(out, civil);
  if (nanos != 0) {
    std::string fraction;
    // Padding to nine digits keeps the leading zeros, so 50000000 ends as ".05"; the trimming loop
    // stops because nanos is not zero.
    appendZeroPadded(fraction, nanos, 9);
    while (fraction.back() == '0') fraction.pop_back();
    out += '.';
    out += fraction;
  }
  out += 'Z';
  return out;
}

std::string formatRfc3339(WallTime t, std::chrono::seconds offsetEast) {
  std::string out = formatRfc3339(t + offsetEast);
  if (offsetEast.count() == 0) return out;
  out.pop_back();  // the "Z" of the shifted reading
  // Works on the magnitude so that division and remainder stay positive: -19800 seconds gives 330
  // minutes, printed as "-05:30".
  const std::int64_t minutes = (offsetEast.count() < 0 ? -offsetEast.count() : offsetEast.count()) / 60;
  out += offsetEast.count() < 0 ? '-' : '+';
  appendZeroPadded(out, minutes / 60, 2);
  out += ':';
  appendZeroPadded(out, minutes % 60, 2);
  return out;
}

}  // namespace korvel::time
