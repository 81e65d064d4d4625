/*
 * Compares CalendarTexts with fixed strings: month titles, weekday names, first weekdays and
 * padded numbers in four locales, then whole dates in English. The expected texts are exact, so a
 * change in the locale data behind them can fail these tests too.
 */
#include "platform/toolkit/l10n/calendar_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace korvel::toolkit::l10n {
namespace {

using namespace std::chrono;

TEST(CalendarTextsTest, MonthsWeekdaysAndDigitsAreTheLocales) {
  struct Case {
    std::string locale;
    std::string month;
    std::string monday;
    std::string narrowMonday;
    weekday firstWeekday;
    std::string nine;
  };
  // The Russian title has a narrow no-break space (U+202F) before its last word, which an ordinary
  // space would not match. Arabic expects its own digits in both the year and the padded number.
  const std::vector<Case> cases = {
      {"en", "January 2027", "Monday", "M", Sunday, "09"},
      {"de", "Januar 2027", "Montag", "M", Monday, "09"},
      {"ru", "январь 2027\u202fг.", "понедельник", "П", Monday, "09"},
      {"ar", "يناير ٢٠٢٧", "الاثنين", "ن", Saturday, "٠٩"},
  };
  for (const Case& c : cases) {
    const CalendarTexts texts(c.locale);
    EXPECT_EQ(texts.monthTitle(2027y / January), c.month) << c.locale;
    EXPECT_EQ(texts.weekdayName(Monday), c.monday) << c.locale;
    EXPECT_EQ(texts.narrowWeekday(Monday), c.narrowMonday) << c.locale;
    EXPECT_EQ(texts.firstWeekday(), c.firstWeekday) << c.locale;
    EXPECT_EQ(texts.number(9, 2), c.nine) << c.locale;
  }
}

TEST(CalendarTextsTest, DaysAreWrittenWithTheirWeekdayWhateverTheProcessZone) {
  const CalendarTexts en("en");
  // The first day of a year shows any slip: one day back would read as Thursday, December 31.
  EXPECT_EQ(en.shortDate(2027y / January / 1d), "Fri, Jan 1");
  EXPECT_EQ(en.fullDate(2027y / January / 1d), "Friday, January 1, 2027");
  EXPECT_EQ(en.number(123456), "123456") << "no grouping";
}

}  // namespace
}  // namespace korvel::toolkit::l10n
