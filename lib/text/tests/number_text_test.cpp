#include "lib/text/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

namespace korvel::text {
namespace {

TEST(NumberText, WholeNumbersAreDigitsOnlyAndSaturate) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"120", 120},
      {"007", 7},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"99999999999999999999999", std::numeric_limits<std::uint64_t>::max()},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wholeNumber(c.text), c.value) << "'" << c.text << "'";
    EXPECT_EQ(isWholeNumber(c.text), c.value.has_value()) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace korvel::text
