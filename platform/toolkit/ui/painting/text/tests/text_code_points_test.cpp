#include "platform/toolkit/ui/painting/text/text_code_points.h"

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::toolkit::ui {
namespace {

TEST(TextCodePoints, SplitsByCodePointKeepingAstralCharactersWhole) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"", {}},
      {"ON", {"O", "N"}},
      {"Ein\u00e9", {"E", "i", "n", "\u00e9"}},
      // An emoji outside the basic plane is one piece; a flag is two regional indicators.
      {"a\U0001F600b", {"a", "\U0001F600", "b"}},
      {"\U0001F1F3\U0001F1F1", {"\U0001F1F3", "\U0001F1F1"}},
      {"\u0645\u0631", {"\u0645", "\u0631"}},
      // A malformed byte becomes U+FFFD instead of breaking the text.
      {"a\xff" "b", {"a", "\ufffd", "b"}},
      // A truncated sequence is one U+FFFD, as lib/text counts it.
      {"a\xe2\x82" "b", {"a", "\ufffd", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCodePoints(c.text), c.pieces) << c.text;
}

// Text set letter by letter: every piece laid out on its own in bold Raleway at line
// height 1.0 measures a positive width and exactly one font size of height.
TEST(TextCodePoints, EachLetterLaysOutAsItsOwnRun) {
  KORVEL_REQUIRE_RALEWAY();
  const auto registry = text_testing::testFontRegistry();
  TextStyle style;
  style.fontFamily = "Raleway";
  style.fontWeight = FontWeight::bold;
  style.height = 1.0;
  style.fontSize = 19;
  style.color = Color(0xFF3DDC84).withOpacity(0.92);
  double sum = 0;
  for (const std::string& letter : splitCodePoints("Connected \U0001F600")) {
    TextPainter run(TextSpan{.text = letter, .style = style});
    run.setFontRegistry(registry);
    run.layout();
    EXPECT_EQ(run.height(), 19) << letter;
    EXPECT_EQ(run.computeLineMetrics().size(), 1u);
    if (letter != " ") {
      EXPECT_GT(run.maxIntrinsicWidth(), 0) << letter;
    }
    sum += run.maxIntrinsicWidth();
  }
  TextPainter whole(TextSpan{.text = "Connected \U0001F600", .style = style});
  whole.setFontRegistry(registry);
  whole.layout();
  // Each run's width is rounded up, so the runs together are at least as wide as the word.
  EXPECT_GE(sum, whole.width() - 1);
}

}  // namespace
}  // namespace korvel::toolkit::ui
