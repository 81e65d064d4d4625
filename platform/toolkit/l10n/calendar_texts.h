#pragma once

// What a calendar shows in a locale, from ICU's data for it: the month and year of a month
// page ("January 2027", "يناير ٢٠٢٧"), the weekdays' narrow and full names, the weekday a
// week starts on, a day in full for readers, and numbers in the locale's own digits.
//
//   CalendarTexts texts("ar");
//   texts.monthTitle(2027y / January);      // "يناير ٢٠٢٧"
//   texts.narrowWeekday(Monday);            // "ن"
//   texts.firstWeekday();                   // Saturday
//   texts.number(9, 2);                     // "٠٩"
//
// Made once per locale and kept (opening ICU's formatters is the costly part). Where ICU
// has no data for the locale its root data answers (English names, Latin digits).

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace korvel::toolkit::l10n {

class CalendarTexts {
 public:
  explicit CalendarTexts(std::string_view locale);
  ~CalendarTexts();
  CalendarTexts(const CalendarTexts&) = delete;
  CalendarTexts& operator=(const CalendarTexts&) = delete;

  const std::string& locale() const { return _locale; }
  // The month with its year, as the locale titles a month ("yMMMM").
  std::string monthTitle(std::chrono::year_month month) const;
  // The day with its weekday and month, short ("MMMEd": "Fri, Jan 1").
  std::string shortDate(std::chrono::year_month_day day) const;
  // The day in full ("yMMMMEEEEd": "Friday, January 1, 2027"), for readers.
  std::string fullDate(std::chrono::year_month_day day) const;
  // The standalone narrow ("M") and full ("Monday") names.
  const std::string& narrowWeekday(std::chrono::weekday day) const { return _narrow[day.c_encoding()]; }
  const std::string& weekdayName(std::chrono::weekday day) const { return _wide[day.c_encoding()]; }
  // The first day of the locale's week (Sunday in the US, Monday in Germany, Saturday in
  // most Arabic-speaking countries).
  std::chrono::weekday firstWeekday() const { return _firstWeekday; }
  // `value` in the locale's digits, zero-padded to `minDigits`, without grouping.
  std::string number(int value, int minDigits = 1) const;

 private:
  struct Formats;
  std::string _locale;
  std::array<std::string, 7> _narrow;
  std::array<std::string, 7> _wide;
  std::chrono::weekday _firstWeekday = std::chrono::Sunday;
  std::unique_ptr<Formats> _formats;
};

}  // namespace korvel::toolkit::l10n
