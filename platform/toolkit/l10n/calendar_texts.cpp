#include "platform/toolkit/l10n/calendar_texts.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/unum.h>

#include <string_view>

#include "lib/text/utf16.h"

namespace korvel::toolkit::l10n {

namespace {

std::string utf8(const UChar* text, int32_t length) {
  if (length <= 0) return {};
  return text::utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length)))
      .value_or("");
}

struct DateFormatClose {
  void operator()(UDateFormat* f) const { udat_close(f); }
};
using DateFormat = std::unique_ptr<UDateFormat, DateFormatClose>;

struct GeneratorClose {
  void operator()(UDateTimePatternGenerator* g) const { udatpg_close(g); }
};

// A formatter of the locale's best pattern for `skeleton`, writing UTC fields (the days
// given are calendar days, not instants); null when ICU has none.
DateFormat skeletonFormat(UDateTimePatternGenerator* generator, const char* locale, std::u16string_view skeleton) {
  if (generator == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UChar pattern[96];
  const int32_t length = udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(skeleton.data()),
                                               static_cast<int32_t>(skeleton.size()), pattern, 96, &status);
  if (U_FAILURE(status)) return nullptr;
  static const UChar kUtc[] = {'U', 'T', 'C', 0};
  DateFormat format(udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, kUtc, 3, pattern, length, &status));
  if (U_FAILURE(status)) return nullptr;
  return format;
}

std::string formatDay(UDateFormat* format, std::chrono::year_month_day day) {
  if (format == nullptr || !day.ok()) return {};
  // Noon keeps the day whatever the pattern does with the hour.
  const auto noon = std::chrono::sys_days(day) + std::chrono::hours(12);
  const UDate millis = static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(noon.time_since_epoch()).count());
  UErrorCode status = U_ZERO_ERROR;
  UChar buffer[160];
  const int32_t length = udat_format(format, millis, buffer, 160, nullptr, &status);
  return U_FAILURE(status) ? std::string() : utf8(buffer, length);
}

}  // namespace

struct CalendarTexts::Formats {
  DateFormat month;
  DateFormat shortDay;
  DateFormat fullDay;
  UNumberFormat* digits = nullptr;
  ~Formats() {
    if (digits != nullptr) unum_close(digits);
  }
};

CalendarTexts::CalendarTexts(std::string_view locale) : _locale(locale), _formats(std::make_unique<Formats>()) {
  const char* name = _locale.c_str();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UDateTimePatternGenerator, GeneratorClose> generator(udatpg_open(name, &status));
  if (U_FAILURE(status)) generator.reset();
  _formats->month = skeletonFormat(generator.get(), name, u"yMMMM");
  _formats->shortDay = skeletonFormat(generator.get(), name, u"MMMEd");
  _formats->fullDay = skeletonFormat(generator.get(), name, u"yMMMMEEEEd");

  // Weekday symbols: ICU numbers them from 1 (Sunday) to 7 (Saturday).
  status = U_ZERO_ERROR;
  DateFormat symbols(udat_open(UDAT_DEFAULT, UDAT_DEFAULT, name, nullptr, 0, nullptr, 0, &status));
  if (U_SUCCESS(status) && symbols) {
    for (int day = 0; day < 7; ++day) {
      UChar buffer[64];
      UErrorCode s = U_ZERO_ERROR;
      int32_t length = udat_getSymbols(symbols.get(), UDAT_STANDALONE_NARROW_WEEKDAYS, day + 1, buffer, 64, &s);
      if (U_SUCCESS(s)) _narrow[static_cast<std::size_t>(day)] = utf8(buffer, length);
      s = U_ZERO_ERROR;
      length = udat_getSymbols(symbols.get(), UDAT_STANDALONE_WEEKDAYS, day + 1, buffer, 64, &s);
      if (U_SUCCESS(s)) _wide[static_cast<std::size_t>(day)] = utf8(buffer, length);
    }
  }

  status = U_ZERO_ERROR;
  UCalendar* calendar = ucal_open(nullptr, 0, name, UCAL_GREGORIAN, &status);
  if (U_SUCCESS(status) && calendar != nullptr) {
    const int32_t first = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    if (first >= 1 && first <= 7) _firstWeekday = std::chrono::weekday(static_cast<unsigned>(first - 1));
  }
  if (calendar != nullptr) ucal_close(calendar);

  status = U_ZERO_ERROR;
  _formats->digits = unum_open(UNUM_DECIMAL, nullptr, 0, name, nullptr, &status);
  if (U_FAILURE(status) && _formats->digits != nullptr) {
    unum_close(_formats->digits);
    _formats->digits = nullptr;
  }
  if (_formats->digits != nullptr) unum_setAttribute(_formats->digits, UNUM_GROUPING_USED, 0);
}

CalendarTexts::~CalendarTexts() = default;

std::string CalendarTexts::monthTitle(std::chrono::year_month month) const {
  return formatDay(_formats->month.get(), month / std::chrono::day(1));
}

std::string CalendarTexts::shortDate(std::chrono::year_month_day day) const {
  return formatDay(_formats->shortDay.get(), day);
}

std::string CalendarTexts::fullDate(std::chrono::year_month_day day) const {
  return formatDay(_formats->fullDay.get(), day);
}

std::string CalendarTexts::number(int value, int minDigits) const {
  if (_formats->digits != nullptr) {
    unum_setAttribute(_formats->digits, UNUM_MIN_INTEGER_DIGITS, minDigits);
    UChar buffer[32];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_format(_formats->digits, value, buffer, 32, nullptr, &status);
    if (U_SUCCESS(status)) return utf8(buffer, length);
  }
  std::string out = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(out.size()) < minDigits) out.insert(0, static_cast<std::size_t>(minDigits) - out.size(), '0');
  return value < 0 ? "-" + out : out;
}

}  // namespace korvel::toolkit::l10n
