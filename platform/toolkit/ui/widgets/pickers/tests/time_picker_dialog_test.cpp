/*
 * Exercises the time picker by buttons and by keys, reading the fields through their semantics and
 * the result through the future. Times are entered from a known start, so each expected value
 * follows from counting or typing alone.
 */
#include "platform/toolkit/ui/widgets/pickers/time_picker_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/pickers/tests/picker_test_app.h"

namespace korvel::toolkit::ui {
namespace {

class TimePickerTest : public picker_testing::PickerApp {
 protected:
  async::Future<std::optional<TimeOfDay>> open(TimeOfDay initial, const std::string& language = "en") {
    show(language);
    auto answer = showTimePicker(home(), {.initialTime = initial});
    tester->pumpAndSettle();
    return answer;
  }
  // These are the displayed texts, two digits wide and in the locale's digits, not numbers:
  // midnight reads "00".
  std::string hour() { return semanticsOf(kTimePickerHourKey).value; }
  std::string minute() { return semanticsOf(kTimePickerMinuteKey).value; }
};

TEST_F(TimePickerTest, StartsAtTheGivenTimeAndTheButtonsCountRoundTheClock) {
  auto answer = open({.hour = 23, .minute = 0});
  EXPECT_EQ(hour(), "23");
  EXPECT_EQ(minute(), "00");
  tap(kTimePickerHourUpKey);
  EXPECT_EQ(hour(), "00") << "after 23 comes 0";
  tap(kTimePickerHourDownKey);
  // Two steps down from 0 pass 23 and end at 22.
  tap(kTimePickerHourDownKey);
  EXPECT_EQ(hour(), "22");
  tap(kTimePickerMinuteDownKey);
  EXPECT_EQ(minute(), "59") << "before 0 comes 59";
  EXPECT_EQ(hour(), "22") << "the minute does not carry into the hour";
  tap(kTimePickerConfirmKey);
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), std::optional<TimeOfDay>(TimeOfDay{.hour = 22, .minute = 59}));
}

TEST_F(TimePickerTest, TheKeyboardTypesAndCountsTheFieldsAndEnterConfirms) {
  struct Case {
    TimeOfDay from;
    std::function<void(TimePickerTest&)> keys;
    TimeOfDay to;
  };
  // In "1745" the 1 waits for a second digit, 17 completes the hour and moves the focus, and 45
  // goes to the minute. In "77" each 7 completes its own field. In "25" the hour 25 is too high,
  // so 5 becomes the hour and the minute stays 0. Arrow up and page up add 1 and 6 to 9, giving
  // 16.
  const std::vector<Case> cases = {
      // Two digits make the hour and hand over to the minute.
      {{9, 0}, [](TimePickerTest& t) { t.type("1745"); }, {17, 45}},
      // A first digit no second could extend completes the field at once.
      {{9, 0}, [](TimePickerTest& t) { t.type("77"); }, {7, 7}},
      // A second digit that does not fit starts the field anew.
      {{9, 0}, [](TimePickerTest& t) { t.type("25"); }, {5, 0}},
      {{9, 0}, [](TimePickerTest& t) { t.press(LogicalKey::arrowUp); t.press(LogicalKey::pageUp); }, {16, 0}},
      {{9, 0},
       [](TimePickerTest& t) {
         // From 9:00 the focus moves to the minute, which goes from 0 to 59 and then to 49; back
         // in the hour, 9 becomes 8.
         t.press(LogicalKey::arrowRight);
         t.press(LogicalKey::arrowDown);
         t.press(LogicalKey::pageDown);
         t.press(LogicalKey::arrowLeft);
         t.press(LogicalKey::arrowDown);
       },
       {8, 49}},
  };
  for (const Case& c : cases) {
    auto answer = open(c.from);
    c.keys(*this);
    // Enter is pressed with the focus on the hour in some cases and on the minute in others, and
    // confirms from both.
    press(LogicalKey::enter);
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), std::optional<TimeOfDay>(c.to)) << hour() << ":" << minute();
  }
}

TEST_F(TimePickerTest, CancelAndEscapeAnswerNone) {
  for (bool escape : {false, true}) {
    auto answer = open({.hour = 9, .minute = 0});
    // The changed hour must be dropped by both ways out.
    tap(kTimePickerHourUpKey);
    if (escape) {
      press(LogicalKey::escape);
    } else {
      tap(kTimePickerCancelKey);
    }
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), std::nullopt);
    EXPECT_FALSE(shows(kTimePickerKey));
  }
}

TEST_F(TimePickerTest, TheDigitsAreTheLocales) {
  auto answer = open({.hour = 9, .minute = 5}, "ar");
  EXPECT_EQ(hour(), "٠٩");
  EXPECT_EQ(minute(), "٠٥");
  tap(kTimePickerConfirmKey);
  // Only the display is localized; the answer holds plain integers.
  EXPECT_EQ(answer.value(), std::optional<TimeOfDay>(TimeOfDay{.hour = 9, .minute = 5}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
