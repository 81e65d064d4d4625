/*
 * Writes and reads HTTP dates. Reading runs a Scanner once over the text: parseHttpDate consumes
 * the day name and its separator, which together decide the form, and hands the same Scanner on to
 * that form's parser. Each parser must reach the end of the text, fills a CivilTime and leaves the
 * range checks and the conversion to toInstant. Formatting goes the other way, from whole seconds
 * through toCivil to fixed-width fields.
 */
#include "lib/time/http_date.h"

#include "lib/time/civil_time.h"

#include <array>
#include <tuple>

namespace korvel::time {
namespace {

// Sunday comes first because formatHttpDate indexes this table with weekday::c_encoding(), where
// Sunday is 0.
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void appendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : _text(text) {}

  bool atEnd() const { return _at == _text.size(); }
  bool literal(std::string_view word) {
    // The position never passes the end, so substr cannot throw; near the end it returns a shorter
    // piece, which then fails the comparison.
    if (_text.substr(_at, word.size()) != word) return false;
    _at += word.size();
    return true;
  }
  // The index of the name that comes next (no name of a list begins another of it).
  template <std::size_t N>
  bool name(const std::array<std::string_view, N>& names, int& index) {
    for (std::size_t k = 0; k < N; ++k) {
      if (literal(names[k])) {
        index = static_cast<int>(k);
        return true;
      }
    }
    return false;
  }
  // Moves on only when all n characters are digits; on failure the position stays put, but out may
  // already have been overwritten.
  bool digits(std::size_t n, int& out) {
    if (_at + n > _text.size()) return false;
    out = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const char c = _text[_at + k];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    _at += n;
    return true;
  }
  // "HH:MM:SS"
  bool timeOfDay(CivilTime& c) {
    return digits(2, c.hour) && literal(":") && digits(2, c.minute) && literal(":") &&
           digits(2, c.second);
  }

 private:
  std::string_view _text;
  std::size_t _at = 0;
};

// Second 60 is converted as 59 and one second is added to the instant, so the carry can run
// through minute, day and year: 2016-12-31 23:59:60 becomes 2017-01-01 00:00:00.
std::optional<MicroTime> toInstant(CivilTime c) {
  const bool leapSecond = c.second == 60;
  if (leapSecond) c.second = 59;
  auto t = fromCivil(c);
  if (t && leapSecond) t = addChecked(*t, std::chrono::seconds(1));
  return t;
}

// "06 Nov 1994 08:49:37 GMT" after "Sun, "
std::optional<MicroTime> parseImfFixdate(Scanner& in) {
  CivilTime c;
  int month = 0;
  if (!(in.digits(2, c.day) && in.literal(" ") && in.name(kMonths, month) && in.literal(" ") &&
        in.digits(4, c.year) && in.literal(" ") && in.timeOfDay(c) && in.literal(" GMT") &&
        in.atEnd())) {
    return std::nullopt;
  }
  c.month = month + 1;
  return toInstant(c);
}

// "06-Nov-94 08:49:37 GMT" after "Sunday, "
std::optional<MicroTime> parseRfc850(Scanner& in, WallTime now) {
  CivilTime c;
  int month = 0, twoDigitYear = 0;
  if (!(in.digits(2, c.day) && in.literal("-") && in.name(kMonths, month) && in.literal("-") &&
        in.digits(2, twoDigitYear) && in.literal(" ") && in.timeOfDay(c) && in.literal(" GMT") &&
        in.atEnd())) {
    return std::nullopt;
  }
  c.month = month + 1;
  // The latest year ending in those digits that is at most 50 years ahead of now, compared
  // field by field so that no invalid date (29 February) needs to be formed.
  const CivilTime n = toCivil(toMicroTime(now));
  // Reads t.month, so c.month has to be set before the comparison below.
  const auto fields = [](const CivilTime& t, int year) {
    return std::tuple(year, t.month, t.day, t.hour, t.minute, t.second);
  };
  const auto limit = fields(n, n.year + 50);
  // Starts in the century after now's and steps back. With now in 2026 and digits 94 it begins at
  // 2194, passes 2094, and stops at 1994, the first not above the limit in 2076. The double
  // remainder keeps the century right for negative years too.
  int year = n.year - ((n.year % 100) + 100) % 100 + twoDigitYear + 100;
  while (fields(c, year) > limit) year -= 100;
  c.year = year;
  return toInstant(c);
}

// "Nov  6 08:49:37 1994" after "Sun "
std::optional<MicroTime> parseAsctime(Scanner& in) {
  CivilTime c;
  int month = 0;
  if (!(in.name(kMonths, month) && in.literal(" "))) return std::nullopt;
  // A second space means a padded one-digit day ("Nov  6"); otherwise two digits must follow ("Nov
  // 16" or "Nov 06").
  if (in.literal(" ")) {
    if (!in.digits(1, c.day)) return std::nullopt;
  } else if (!in.digits(2, c.day)) {
    return std::nullopt;
  }
  if (!(in.literal(" ") && in.timeOfDay(c) && in.literal(" ") && in.digits(4, c.year) &&
        in.atEnd())) {
    return std::nullopt;
  }
  c.month = month + 1;
  return toInstant(c);
}

}  // namespace

std::string formatHttpDate(WallTime t) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
  const CivilTime c = toCivil(toMicroTime(seconds));
  // Flooring, not truncating, keeps instants before 1970 on their own day: half a second before
  // the epoch is still Wednesday, 31 December 1969.
  const std::chrono::weekday weekday{std::chrono::floor<std::chrono::days>(seconds)};
  std::string out;
  out.reserve(29);
  out += kDays[weekday.c_encoding()];
  out += ", ";
  appendTwoDigits(out, c.day);
  out += ' ';
  out += kMonths[static_cast<std::size_t>(c.month - 1)];
  out += ' ';
  appendTwoDigits(out, c.year / 100);
  appendTwoDigits(out, c.year % 100);
  out += ' ';
  appendTwoDigits(out, c.hour);
  out += ':';
  appendTwoDigits(out, c.minute);
  out += ':';
  appendTwoDigits(out, c.second);
  out += " GMT";
  return out;
}

std::optional<MicroTime> parseHttpDate(std::string_view text, WallTime now) {
  Scanner in(text);
  int weekday = 0;
  // Long names must be tried first: "Sun" also begins "Sunday", so the short list would match and
  // leave "day" unread.
  if (in.name(kLongDays, weekday)) {
    return in.literal(", ") ? parseRfc850(in, now) : std::nullopt;
  }
  if (!in.name(kDays, weekday)) return std::nullopt;
  if (in.literal(", ")) return parseImfFixdate(in);
  if (in.literal(" ")) return parseAsctime(in);
  return std::nullopt;
}

}  // namespace korvel::time
