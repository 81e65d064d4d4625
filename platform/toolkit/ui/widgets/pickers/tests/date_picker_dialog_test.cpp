/*
 * Drives the date picker dialog through a widget tester: opens it over a home page, taps days and
 * buttons or presses keys, and reads back both the semantics on screen and the future's answer.
 * The calendar is the same two months throughout, so the expected dates can be worked out by hand.
 * The future is pending while the dialog is up and becomes ready when the dialog closes, with a
 * day after a confirmation and none after a dismissal.
 */
#include "platform/toolkit/ui/widgets/pickers/date_picker_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/pickers/tests/picker_test_app.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono;
using picker_testing::key;

class DatePickerTest : public picker_testing::PickerApp {
 protected:
  // Bounds of January 10 to February 20, 2027; today January 1.
  async::Future<std::optional<CalendarDay>> open(CalendarDay initial, const std::string& language = "en") {
    // The home page has to be pumped first, since home() looks up its element to open the dialog
    // from.
    show(language);
    // A fixed current date keeps the real clock out of the results.
    auto answer = showDatePicker(home(), {.initialDate = initial,
                                          .firstDate = 2027y / January / 10d,
                                          .lastDate = 2027y / February / 20d,
                                          .currentDate = 2027y / January / 1d});
    tester->pumpAndSettle();
    return answer;
  }
  std::string monthTitle() { return tester->widget<Text>(find::byKey(key(kDatePickerMonthTitleKey))).props.data; }
  void tapDay(CalendarDay day) { tap(datePickerDayKey(day)); }
  // A future that is not ready is reported as a failed expectation and read as none, so value() is
  // not called on a pending answer.
  std::optional<CalendarDay> confirm(async::Future<std::optional<CalendarDay>>& answer) {
    tap(kDatePickerConfirmKey);
    EXPECT_TRUE(answer.isReady());
    return answer.isReady() ? answer.value() : std::nullopt;
  }
};

TEST_F(DatePickerTest, DaysOutsideTheBoundsCannotBeChosenAndTheMonthButtonsStopAtThem) {
  // Before the first day: the first day is chosen, on its month's page.
  auto answer = open(2026y / December / 24d);
  EXPECT_EQ(monthTitle(), "January 2027");
  EXPECT_TRUE(semanticsOf(datePickerDayKey(2027y / January / 10d)).selected);
  struct Case {
    CalendarDay day;
    bool enabled;
  };
  const std::vector<Case> january = {{2027y / January / 1d, false}, {2027y / January / 9d, false},
                                     {2027y / January / 10d, true}, {2027y / January / 31d, true}};
  for (const Case& c : january) {
    // The semantics hold an optional, so the comparison tells a day marked disabled from one with
    // no enabled state at all.
    EXPECT_EQ(semanticsOf(datePickerDayKey(c.day)).enabled, std::optional<bool>(c.enabled)) << datePickerDayKey(c.day);
  }
  tapDay(2027y / January / 5d);
  EXPECT_TRUE(semanticsOf(datePickerDayKey(2027y / January / 10d)).selected) << "a disabled day takes no tap";

  tap(kDatePickerPreviousKey);
  EXPECT_EQ(monthTitle(), "January 2027") << "no page before the first day's month";
  tap(kDatePickerNextKey);
  EXPECT_EQ(monthTitle(), "February 2027");
  // January 31 has no cell on February's page, so looking up its semantics here would fail.
  EXPECT_FALSE(shows(datePickerDayKey(2027y / January / 31d)));
  EXPECT_EQ(semanticsOf(datePickerDayKey(2027y / February / 21d)).enabled, std::optional<bool>(false));
  tap(kDatePickerNextKey);
  EXPECT_EQ(monthTitle(), "February 2027") << "no page after the last day's month";
  // February 25 lies after the last day, the 20th, so this tap changes nothing and the 14th is the
  // choice that counts.
  tapDay(2027y / February / 25d);
  tapDay(2027y / February / 14d);
  EXPECT_TRUE(semanticsOf(datePickerDayKey(2027y / February / 14d)).selected);
  tap(kDatePickerPreviousKey);
  EXPECT_EQ(monthTitle(), "January 2027");
  EXPECT_EQ(confirm(answer), std::optional<CalendarDay>(2027y / February / 14d)) << "paging keeps the chosen day";
}

TEST_F(DatePickerTest, CancelEscapeAndATapOutsideAnswerNone) {
  const std::vector<std::function<void(DatePickerTest&)>> dismissals = {
      [](DatePickerTest& t) { t.tap(kDatePickerCancelKey); },
      [](DatePickerTest& t) { t.press(LogicalKey::escape); },
      [](DatePickerTest& t) {
        // A point near the window's corner lies outside the dialog. This goes to the tester
        // directly, so it has to settle the frames itself.
        t.tester->tapAt({4, 4});
        t.tester->pumpAndSettle();
      }};
  for (const auto& dismiss : dismissals) {
    auto answer = open(2027y / January / 15d);
    // Moving the choice first shows that a dismissal drops a changed day too.
    tapDay(2027y / January / 20d);
    dismiss(*this);
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), std::nullopt);
    EXPECT_FALSE(shows(kDatePickerKey));
  }
}

TEST_F(DatePickerTest, TheKeyboardMovesTheChosenDayWithinTheBoundsAndEnterConfirms) {
  struct Case {
    std::string language;
    CalendarDay from;
    std::vector<LogicalKey> keys;
    CalendarDay to;
  };
  // In the first case right goes from the 15th to the 16th and down adds a week, giving the 23rd.
  // In the second, left and up reach the 7th, which is held at the 10th. Page up from February 3
  // would be January 3, also held at the 10th.
  const std::vector<Case> cases = {
      {"en", 2027y / January / 15d, {LogicalKey::arrowRight, LogicalKey::arrowDown}, 2027y / January / 23d},
      {"en", 2027y / January / 15d, {LogicalKey::arrowLeft, LogicalKey::arrowUp}, 2027y / January / 10d},  // clamped
      {"en", 2027y / January / 31d, {LogicalKey::pageDown}, 2027y / February / 20d},                        // clamped
      {"en", 2027y / February / 3d, {LogicalKey::pageUp}, 2027y / January / 10d},
      {"en", 2027y / January / 31d, {LogicalKey::arrowRight}, 2027y / February / 1d},                      // next page
      {"en", 2027y / January / 13d, {LogicalKey::home}, 2027y / January / 10d},  // Wednesday: back to Sunday
      {"en", 2027y / January / 13d, {LogicalKey::end}, 2027y / January / 16d},
      {"ar", 2027y / January / 15d, {LogicalKey::arrowLeft}, 2027y / January / 16d},  // right to left
  };
  for (const Case& c : cases) {
    auto answer = open(c.from, c.language);
    // press() settles after each key, so the next one starts from the day already moved. No tap
    // comes before, so the dialog must hold the focus from the start.
    for (LogicalKey k : c.keys) press(k);
    press(LogicalKey::enter);
    ASSERT_TRUE(answer.isReady()) << c.language;
    EXPECT_EQ(answer.value(), std::optional<CalendarDay>(c.to)) << datePickerDayKey(c.from) << " " << c.language;
  }
}

TEST_F(DatePickerTest, TheMonthWeekdaysAndDigitsAreTheLocales) {
  auto answer = open(2027y / January / 15d, "ar");
  // The Arabic month name and Arabic-Indic digits; the week starts on Saturday.
  EXPECT_NE(monthTitle().find("يناير"), std::string::npos) << monthTitle();
  EXPECT_NE(monthTitle().find("٢٠٢٧"), std::string::npos) << monthTitle();
  EXPECT_EQ(find::text("١٥").count(), 1u);
  EXPECT_EQ(semanticsOf(datePickerDayKey(2027y / January / 15d)).label, "الجمعة، ١٥ يناير ٢٠٢٧");
  tap(kDatePickerCancelKey);
}

}  // namespace
}  // namespace korvel::toolkit::ui
