#include "lib/json/members.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace korvel::json {
namespace {

TEST(IntegerMemberTest, ReadsOnlyIntegersThatFitSixtyFourBitsSigned) {
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const std::int64_t least = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* name;
    Json value;
    std::optional<std::int64_t> read;
  };
  const Case cases[] = {
      {"a small integer", Json(7), 7},
      {"a negative integer", Json(-3), -3},
      {"the largest signed", Json(static_cast<std::uint64_t>(most)), most},
      {"the smallest signed", Json(least), least},
      {"one beyond the largest signed", Json(static_cast<std::uint64_t>(most) + 1), std::nullopt},
      {"the largest unsigned", Json(std::numeric_limits<std::uint64_t>::max()), std::nullopt},
      {"a fraction", Json(1.5), std::nullopt},
      {"a text of digits", Json("12"), std::nullopt},
      {"null", Json(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integerValue(c.value), c.read) << c.name;
    EXPECT_EQ(integerMember(Json{{"n", c.value}}, "n"), c.read) << c.name;
  }
  EXPECT_EQ(integerMember(Json{{"m", 1}}, "n"), std::nullopt) << "an absent member";
  EXPECT_EQ(integerMember(Json::array({1}), "n"), std::nullopt) << "not an object";
}

}  // namespace
}  // namespace korvel::json
