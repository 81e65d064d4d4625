// The comment field's byte limit while the user types: what fits passes, a character typed
// into a full field is refused, a paste is cut with the caret at its end, and an input
// method's composition passes until it commits.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/cancel/comment_byte_limit.h"
#include "platform/toolkit/ui/services/text_input_client.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

ui::TextEditingValue typed(std::string text, std::optional<ui::TextRange> composing = std::nullopt) {
  const int caret = ui::TextEditingValue{.text = text}.length();
  return ui::TextEditingValue{.text = std::move(text), .selection = ui::TextSelection::collapsed(caret), .composing = composing};
}

TEST(CommentByteLimitTest, EditsAgainstTheLimit) {
  const detail::Utf8LengthLimit limit;
  const std::string full = std::string(500, 'a');
  const std::string fullWithTwoByte = std::string(498, 'a') + "\xC3\xA9";
  struct Case {
    const char* name;
    ui::TextEditingValue oldValue;
    ui::TextEditingValue newValue;
    ui::TextEditingValue expected;
  };
  const std::vector<Case> cases = {
      {"a short edit passes", typed("ab"), typed("abc"), typed("abc")},
      {"500 one-byte characters are accepted whole", typed(std::string(499, 'a')), typed(full), typed(full)},
      {"a character typed into a full field is refused", typed(full), typed(full + "b"), typed(full)},
      {"498 bytes and a two-byte letter refuse any further character", typed(fullWithTwoByte),
       typed(fullWithTwoByte + "x"), typed(fullWithTwoByte)},
      {"a long paste into an empty field becomes its first 500 bytes, caret at the end", typed(""),
       typed(std::string(499, 'a') + "\xC3\xA9\xC3\xA9"), typed(std::string(499, 'a'))},
      {"composing passes over the limit", typed(full), typed(full + "\xE3\x81\x82", ui::TextRange{500, 501}),
       typed(full + "\xE3\x81\x82", ui::TextRange{500, 501})},
      {"the commit after composing is refused when the old text is as long", typed(full + "\xE3\x81\x82", ui::TextRange{500, 501}),
       typed(full + "\xE3\x81\x82"), typed(full + "\xE3\x81\x82", ui::TextRange{500, 501})},
      {"an empty composing range counts as none", typed(full), typed(full + "b", ui::TextRange{3, 3}), typed(full)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limit.formatEditUpdate(c.oldValue, c.newValue), c.expected) << c.name;
  }
}

TEST(CommentByteLimitTest, ACompositionLongerThanTheLimitIsCutWhenItCommitsOverAShorterText) {
  const detail::Utf8LengthLimit limit;
  // The input method composed past the limit from a short text; its commit arrives with the
  // short text as the old value.
  const ui::TextEditingValue committed = typed(std::string(520, 'k'));
  const ui::TextEditingValue result = limit.formatEditUpdate(typed("kk"), committed);
  EXPECT_EQ(result.text, std::string(500, 'k'));
  EXPECT_EQ(result.selection, ui::TextSelection::collapsed(500));
  EXPECT_FALSE(result.composing.has_value());
}

}  // namespace
}  // namespace korvel::app
