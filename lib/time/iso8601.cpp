#include "lib/time/iso8601.h"

#include "lib/time/civil_time.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace korvel::time {
namespace {

using std::chrono::microseconds;

std::string format(MicroTime t, bool utc) {
  const CivilTime c = toCivil(t);
  std::string out;
  out.reserve(32);
  if (c.year >= 0 && c.year <= 9999) {
    appendZeroPadded(out, c.year, 4);
  } else {
    out += c.year < 0 ? '-' : '+';
    appendZeroPadded(out, std::abs(static_cast<std::int64_t>(c.year)), 6);
  }
  appendMonthToSecond(out, c);
  out += '.';
  appendZeroPadded(out, c.microsecond / 1000, 3);
  if (c.microsecond % 1000 != 0) appendZeroPadded(out, c.microsecond % 1000, 3);
  if (utc) out += 'Z';
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A forward reader over the text; every method either consumes what it names or nothing.
class Scanner {
 public:
  Scanner(std::string_view text, std::size_t at) : _text(text), _at(at) {}

  bool atEnd() const { return _at == _text.size(); }
  bool peek(char c) const { return _at < _text.size() && _text[_at] == c; }
  bool peekDigits(std::size_t n) const {
    if (_at + n > _text.size()) return false;
    for (std::size_t k = 0; k < n; ++k) {
      if (!isDigit(_text[_at + k])) return false;
    }
    return true;
  }
  bool accept(char c) {
    if (!peek(c)) return false;
    ++_at;
    return true;
  }
  bool acceptAny(std::string_view set) {
    if (_at >= _text.size() || set.find(_text[_at]) == std::string_view::npos) return false;
    ++_at;
    return true;
  }
  char last() const { return _text[_at - 1]; }
  bool digits(std::size_t n, int& out) {
    if (!peekDigits(n)) return false;
    out = 0;
    for (std::size_t k = 0; k < n; ++k) out = out * 10 + (_text[_at++] - '0');
    return true;
  }
  // One or more digits, the first six taken as microseconds and the rest dropped.
  bool fraction(int& micros) {
    if (!peekDigits(1)) return false;
    micros = 0;
    int taken = 0;
    while (peekDigits(1)) {
      if (taken < 6) {
        micros = micros * 10 + (_text[_at] - '0');
        ++taken;
      }
      ++_at;
    }
    for (; taken < 6; ++taken) micros *= 10;
    return true;
  }

 private:
  std::string_view _text;
  std::size_t _at;
};

// What one reading of the text gives: it does not fit the grammar (another split of the
// year digits may fit), or it fits and the time is known, or it fits with a field out of
// range (no other split is tried then, just as a pattern match is decided before its
// fields are checked).
struct Reading {
  bool matched = false;
  std::optional<MicroTime> time;
};

// Reads the text with a year of the given number of digits.
Reading parseWithYearDigits(std::string_view text, std::size_t signLength,
                                             std::size_t yearDigits, microseconds localOffset) {
  Scanner in(text, signLength);
  CivilTime c;
  int year = 0;
  if (!in.digits(yearDigits, year)) return {};
  c.year = signLength == 1 && text[0] == '-' ? -year : year;
  in.accept('-');
  if (!in.digits(2, c.month)) return {};
  in.accept('-');
  if (!in.digits(2, c.day)) return {};

  bool endOfDay = false, leapSecond = false;
  microseconds offset = localOffset;
  if (!in.atEnd()) {
    if (!in.acceptAny("Tt ")) return {};
    if (!in.digits(2, c.hour)) return {};
    const auto field = [&in](int& out) {
      // ":"? followed by two digits; a ":" without them fails the whole text.
      if (in.accept(':')) return in.digits(2, out) ? 1 : -1;
      return in.digits(2, out) ? 1 : 0;
    };
    int read = field(c.minute);
    if (read < 0) return {};
    if (read > 0) {
      read = field(c.second);
      if (read < 0) return {};
      if (read > 0 && in.acceptAny(".,") && !in.fraction(c.microsecond)) return {};
    }
    // Zone designator.
    const bool spaced = in.accept(' ');
    if (in.acceptAny("Zz")) {
      offset = microseconds(0);
    } else if (in.acceptAny("+-")) {
      const bool west = in.last() == '-';
      int hours = 0, minutes = 0;
      if (!in.digits(2, hours)) return {};
      if (in.accept(':')) {
        if (!in.digits(2, minutes)) return {};
      } else if (in.peekDigits(2)) {
        in.digits(2, minutes);
      }
      if (hours > 23 || minutes > 59) return {true, std::nullopt};
      offset = std::chrono::minutes((hours * 60 + minutes) * (west ? -1 : 1));
    } else if (spaced) {
      return {};
    }
    if (!in.atEnd()) return {};

    if (c.hour == 24 && c.minute == 0 && c.second == 0 && c.microsecond == 0) {
      c.hour = 0;
      endOfDay = true;
    }
    if (c.second == 60) {
      c.second = 59;
      leapSecond = true;
    }
  }

  std::optional<MicroTime> t = fromCivil(c);
  if (t && endOfDay) t = addChecked(*t, std::chrono::days(1));
  if (t && leapSecond) t = addChecked(*t, std::chrono::seconds(1));
  if (t) t = addChecked(*t, -offset);
  return {true, t};
}

}  // namespace

std::string formatIso8601(MicroTime t) { return format(t, true); }

std::string formatIso8601(WallTime t) { return format(toMicroTime(t), true); }

std::string formatIso8601Local(MicroTime t, std::chrono::minutes utcOffset) {
  const auto local = addChecked(t, utcOffset);
  return format(local.value_or(t), false);
}

std::optional<MicroTime> parseIso8601(std::string_view text, std::chrono::minutes localUtcOffset) {
  const std::size_t signLength = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  std::size_t run = 0;
  while (signLength + run < text.size() && isDigit(text[signLength + run])) ++run;
  // The year takes as many of the leading digits as leaves a valid rest, six first: so
  // "20260102" is 2026-01-02 and "+0020260102" is 2026-01-02 as well.
  for (std::size_t yearDigits = 6; yearDigits >= 4; --yearDigits) {
    if (yearDigits > run) continue;
    const Reading reading = parseWithYearDigits(text, signLength, yearDigits, localUtcOffset);
    if (reading.matched) return reading.time;
  }
  return std::nullopt;
}

}  // namespace korvel::time
