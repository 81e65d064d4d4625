#include "lib/text/split.h"

#include <gtest/gtest.h>

namespace korvel::text {
namespace {

TEST(SplitTest, PiecesBetweenEverySeparator) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(split("a b  c", ' '), (Pieces{"a", "b", "", "c"}));
  EXPECT_EQ(split("", '\n'), (Pieces{""}));
  EXPECT_EQ(split("\n", '\n'), (Pieces{"", ""}));
  EXPECT_EQ(split("one", ','), (Pieces{"one"}));
}

TEST(SplitTest, FirstWordEndsAtAsciiWhiteSpace) {
  EXPECT_EQ(firstWord("  remote h.test 1194"), "remote");
  EXPECT_EQ(firstWord("h.test\t1194"), "h.test");
  EXPECT_EQ(firstWord("\r\nword\v"), "word");
  EXPECT_EQ(firstWord("\xC2\xA0word"), "\xC2\xA0word");  // a no-break space is no ASCII white space
  EXPECT_EQ(firstWord(" \t"), "");
  EXPECT_EQ(firstWord(""), "");
}

}  // namespace
}  // namespace korvel::text
