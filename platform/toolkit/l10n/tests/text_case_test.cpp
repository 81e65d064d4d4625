/*
 * Checks that UTF-8 text is lower-cased across scripts, and that text without case comes back
 * unchanged.
 */
#include "platform/toolkit/l10n/text_case.h"

#include <gtest/gtest.h>

namespace korvel::toolkit::l10n {
namespace {

TEST(TextCaseTest, LowerCasesEveryScript) {
  struct Case {
    const char* text;
    const char* lower;
  } cases[] = {
      {"МОСКВА-1", "москва-1"}, {"Санкт-ПЕТЕРБУРГ", "санкт-петербург"}, {"ЁЛКА", "ёлка"},
      {"Frankfurt FRA", "frankfurt fra"}, {"İstanbul", "i̇stanbul"}, {"已解锁", "已解锁"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(lowerCased(c.text), c.lower) << c.text;
  // \xFF never occurs in UTF-8; it becomes U+FFFD, the bytes EF BF BD, and the letter before it is
  // still lowered.
  EXPECT_EQ(lowerCased("A\xFF"), "a\xEF\xBF\xBD") << "an ill-formed byte";
}

}  // namespace
}  // namespace korvel::toolkit::l10n
