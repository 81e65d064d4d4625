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

TEST(NumberText, IntegersWithSignsAndHexadecimal) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"443", 443},
      {"\xC2\xA0+443\t", 443},
      {"-0x10", -16},
      {"0XfF", 255},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"0x", std::nullopt},
      {"+-1", std::nullopt},
      {"1 2", std::nullopt},
      {"0x1g", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(integerText(c.text), c.value) << "'" << c.text << "'";
}

TEST(NumberText, RealNumbersAsPeopleTypeThem) {
  struct Case {
    std::string_view text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1.5", 1.5},     {"+2", 2},          {"-0.25", -0.25},        {".5", 0.5},
      {"5.", 5},        {"1e3", 1000},      {"", std::nullopt},      {" 1", std::nullopt},
      {"1,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x1p3", std::nullopt},
      {"1e400", std::nullopt}, {"+-1", std::nullopt}, {"1e", std::nullopt}, {".", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(realNumber(c.text), c.value) << "'" << c.text << "'";
}

}  // namespace
}  // namespace korvel::text
