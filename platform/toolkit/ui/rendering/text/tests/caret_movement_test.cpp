// Arrow-key steps on screen through mixed-direction text: backwards through left-to-right
// runs and forwards through right-to-left ones, in either paragraph direction, never
// splitting a character, and a full walk from one visual end to the other.

#include "platform/toolkit/ui/rendering/text/caret_movement.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"

namespace korvel::toolkit::ui {
namespace {

// V0 P1 N2 space3 ك4 ل5 م6 ة7 space8 2(9) 0(10) 2(11) 4(12), length 13.
const std::string kMixed = "VPN \u0643\u0644\u0645\u0629 2024";

struct StepCase {
  const char* name;
  std::string text;
  TextDirection direction;
  int from;
  CaretStep step;
  int expected;
};

class CaretStepTest : public ::testing::TestWithParam<StepCase> {
 protected:
  CaretStepTest() { text_testing::ensureGuiApplication(); }
};

TEST_P(CaretStepTest, StepsOnScreen) {
  const StepCase& c = GetParam();
  EXPECT_EQ(visualCaretStep(c.text, c.from, c.direction, c.step), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CaretStepTest,
    ::testing::Values(
        // Inside the Arabic word, left goes forwards through the text.
        StepCase{"rtl_arabic_left", kMixed, TextDirection::rtl, 5, CaretStep::left, 6},
        StepCase{"rtl_arabic_right", kMixed, TextDirection::rtl, 5, CaretStep::right, 4},
        // Inside the Latin and the digit runs, left goes backwards.
        StepCase{"rtl_latin_left", kMixed, TextDirection::rtl, 1, CaretStep::left, 0},
        StepCase{"rtl_latin_right", kMixed, TextDirection::rtl, 1, CaretStep::right, 2},
        StepCase{"rtl_digits_left", kMixed, TextDirection::rtl, 10, CaretStep::left, 9},
        StepCase{"rtl_digits_right", kMixed, TextDirection::rtl, 10, CaretStep::right, 11},
        StepCase{"ltr_arabic_left", kMixed, TextDirection::ltr, 6, CaretStep::left, 7},
        StepCase{"ltr_arabic_right", kMixed, TextDirection::ltr, 6, CaretStep::right, 5},
        // A left-to-right line's visual ends.
        StepCase{"ltr_start_left", "abc", TextDirection::ltr, 0, CaretStep::left, 0},
        StepCase{"ltr_end_right", "abc", TextDirection::ltr, 3, CaretStep::right, 3},
        // A character with a skin tone (four units) and a combining accent are one step.
        StepCase{"ltr_skin_tone", "a\U0001F44D\U0001F3FDb", TextDirection::ltr, 1, CaretStep::right, 5},
        StepCase{"ltr_accent", "e\u0301x", TextDirection::ltr, 2, CaretStep::left, 0},
        StepCase{"clamped", "abc", TextDirection::ltr, 40, CaretStep::left, 2},
        StepCase{"empty", "", TextDirection::rtl, 0, CaretStep::left, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// From one visual end, stepping the other way reaches every offset and stops at the far end.
TEST(CaretWalkTest, AWalkAcrossTheMixedLineVisitsEveryOffset) {
  text_testing::ensureGuiApplication();
  for (TextDirection direction : {TextDirection::rtl, TextDirection::ltr}) {
    for (CaretStep step : {CaretStep::left, CaretStep::right}) {
      const CaretStep back = step == CaretStep::left ? CaretStep::right : CaretStep::left;
      int at = 0;
      for (int i = 0; i < 40; ++i) at = visualCaretStep(kMixed, at, direction, back);
      std::set<int> seen{at};
      for (int i = 0; i < 40; ++i) {
        const int next = visualCaretStep(kMixed, at, direction, step);
        if (next == at) break;
        at = next;
        seen.insert(at);
      }
      EXPECT_EQ(seen.size(), 14u) << int(direction) << int(step);
      EXPECT_EQ(visualCaretStep(kMixed, at, direction, step), at);
    }
  }
}

}  // namespace
}  // namespace korvel::toolkit::ui
