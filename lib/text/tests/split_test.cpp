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

}  // namespace
}  // namespace korvel::text
