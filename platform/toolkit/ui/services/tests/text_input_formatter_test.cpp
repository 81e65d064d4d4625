// Input formatters and the editing value's UTF-16 helpers: filters that keep the selection
// and composing range on the same characters, the decimal filter's rejections, and a length
// limit counted in user-perceived characters.

#include "platform/toolkit/ui/services/text_input_formatter.h"

#include <gtest/gtest.h>

#include "lib/text/utf16.h"

namespace korvel::toolkit::ui {
namespace {

TextEditingValue at(std::string text, int caret) {
  return {.text = std::move(text), .selection = TextSelection::collapsed(caret), .composing = std::nullopt};
}

TEST(TextEditingValueTest, OffsetsAreUtf16AndBoundariesAreWholeCharacters) {
  // "é" is 2 UTF-8 bytes and 1 unit; the emoji 4 bytes and 2 units; "e" + U+0301 is one character.
  const std::string text = "a\u00e9\U0001F600e\u0301";
  EXPECT_EQ(TextEditingValue{.text = text}.length(), 6);
  EXPECT_EQ(utf8IndexForUtf16(text, 2), 3);
  EXPECT_EQ(utf8IndexForUtf16(text, 4), 7);
  EXPECT_EQ(utf16OffsetForUtf8(text, 7), 4);
  EXPECT_EQ(nextCharacterBoundary(text, 2), 4);      // over the surrogate pair
  EXPECT_EQ(previousCharacterBoundary(text, 6), 4);  // e with its accent
  EXPECT_EQ(characterCount(text), 4);
  EXPECT_EQ(codePointsBefore(text, 6), 5);
  // Characters wholly before an offset: one inside the pair or the accented e does not count.
  EXPECT_EQ(charactersBefore(text, 0), 0);
  EXPECT_EQ(charactersBefore(text, 3), 2);
  EXPECT_EQ(charactersBefore(text, 4), 3);
  EXPECT_EQ(charactersBefore(text, 5), 3);
  EXPECT_EQ(charactersBefore(text, 6), 4);
  EXPECT_EQ(charactersBefore(text, 60), 4);
  EXPECT_EQ(utf16Slice(text, 2, 4), "\U0001F600");
  auto v = at(text, 6).replaced({1, 4}, "x");
  EXPECT_EQ(v.text, "axe\u0301");
  EXPECT_EQ(v.selection, TextSelection::collapsed(2));
}

// Malformed UTF-8 counts as lib/text counts it: one U+FFFD for each ill-formed subpart, so
// the editing value, the painter and every other UTF-16 count agree on where offsets fall.
TEST(TextEditingValueTest, MalformedTextCountsAsLibTextCountsIt) {
  struct Case {
    std::string text;
    int units;
    std::string shown;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"a\xE2\x82" "b", 3, "a" + fffd + "b"},  // a truncated sequence: one replacement
      {"\xF0\x9F\x98", 1, fffd},
      {"x\xFF\xFEy", 4, "x" + fffd + fffd + "y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextEditingValue{.text = c.text}.length(), c.units) << c.text;
    EXPECT_EQ(std::size_t(c.units), text::utf16Length(c.text)) << c.text;
    EXPECT_EQ(utf16Slice(c.text, 0, c.units), c.shown) << c.text;
    EXPECT_EQ(utf16OffsetForUtf8(c.text, int(c.text.size())), c.units) << c.text;
  }
}

TEST(FilteringTextInputFormatterTest, DigitsOnlyKeepsSelectionAndComposingOnTheirCharacters) {
  auto digits = FilteringTextInputFormatter::digitsOnly();
  TextEditingValue proposed{.text = "1a2b3", .selection = {3, 5}, .composing = TextRange{2, 5}};
  auto out = digits->formatEditUpdate(at("", 0), proposed);
  EXPECT_EQ(out.text, "123");
  EXPECT_EQ(out.selection, (TextSelection{2, 3}));
  EXPECT_EQ(out.composing, (TextRange{1, 3}));
}

TEST(DecimalTextInputFormatterTest, AcceptsOrRejectsEdits) {
  struct Case {
    int maxDecimals;
    std::string proposed;
    bool accepted;
  };
  const Case cases[] = {
      {2, "12.34", true}, {2, "12.345", false}, {2, "1.2.3", false}, {2, ".5", true},
      {2, "12a", false},  {0, "12.", false},    {0, "120", true},    {3, "", true},
  };
  for (const auto& c : cases) {
    DecimalTextInputFormatter f(c.maxDecimals);
    auto old = at("1", 1);
    auto out = f.formatEditUpdate(old, at(c.proposed, int(c.proposed.size())));
    EXPECT_EQ(out.text, c.accepted ? c.proposed : old.text) << c.proposed << " with " << c.maxDecimals;
  }
}

TEST(LengthLimitingTextInputFormatterTest, CountsUserPerceivedCharactersAndWaitsForCommit) {
  LengthLimitingTextInputFormatter limit(3);
  // Two flags and an accented e are three characters (6 code points, 10 UTF-16 units).
  const std::string three = "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EAe\u0301";
  EXPECT_EQ(limit.formatEditUpdate(at("", 0), at(three, 10)).text, three);
  auto cut = limit.formatEditUpdate(at(three, 10), at(three + "xy", 12));
  EXPECT_EQ(cut.text, three);
  EXPECT_EQ(cut.selection, TextSelection::collapsed(10));
  // While composing, nothing is cut.
  TextEditingValue composing{.text = "abcd", .selection = TextSelection::collapsed(4), .composing = TextRange{2, 4}};
  EXPECT_EQ(limit.formatEditUpdate(at("ab", 2), composing).text, "abcd");
}

TEST(ApplyFormattersTest, RunsInOrder) {
  std::vector<TextInputFormatterPtr> chain{FilteringTextInputFormatter::digitsOnly(),
                                           std::make_shared<LengthLimitingTextInputFormatter>(4)};
  auto out = applyFormatters(chain, at("", 0), at("1-2-3-4-5", 9));
  EXPECT_EQ(out.text, "1234");
  EXPECT_EQ(out.selection, TextSelection::collapsed(4));
}

}  // namespace
}  // namespace korvel::toolkit::ui
