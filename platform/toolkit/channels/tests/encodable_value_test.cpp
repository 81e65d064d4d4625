/*
 * Checks the values that the codecs carry: which kind a C++ type turns into, when two values are
 * equal, and how EncodableMap orders, replaces and finds its entries. The codec's promise that
 * decode(encode(v)) == v rests on this equality, which is why it covers NaN, signed zeros and map
 * order.
 */
#include "platform/toolkit/channels/encodable_value.h"

#include "platform/toolkit/channels/tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvel::toolkit::channels {
namespace {

TEST(EncodableValue, ConstructorsPickTheKindThatTravels) {
  // A pointer converts to bool by a standard conversion, which overload resolution prefers to
  // building a std::string, so literals need their own handling.
  EXPECT_EQ(EncodableValue("text").type(), ValueType::string);  // not bool
  EXPECT_EQ(EncodableValue(std::string_view("v")).type(), ValueType::string);
  EXPECT_EQ(EncodableValue(true).type(), ValueType::boolean);
  EXPECT_EQ(EncodableValue(7).type(), ValueType::int32);
  EXPECT_EQ(EncodableValue(std::uint8_t{7}).type(), ValueType::int32);
  EXPECT_EQ(EncodableValue(std::uint16_t{7}).type(), ValueType::int32);
  EXPECT_EQ(EncodableValue(std::int64_t{7}).type(), ValueType::int64);
  // 4000000000 is above the int32 maximum of 2147483647, so uint32 widens to int64. The C++ type
  // decides, not the value: size_t 3 below is int64 too.
  EXPECT_EQ(EncodableValue(std::uint32_t{4000000000u}).get<std::int64_t>(), 4000000000);
  EXPECT_EQ(EncodableValue(std::size_t{3}).type(), ValueType::int64);
  EXPECT_EQ(EncodableValue(1.5f).get<double>(), 1.5);
  EXPECT_EQ(EncodableValue(nullptr).type(), ValueType::null);
  EXPECT_EQ(EncodableValue(Bytes{1}).type(), ValueType::bytes);
  EXPECT_EQ(EncodableValue(std::vector<std::int32_t>{1}).type(), ValueType::int32List);
}

TEST(EncodableValue, IntegerKindsAreDistinctButReadTogether) {
  EXPECT_NE(EncodableValue(1), EncodableValue(std::int64_t{1}));
  EXPECT_EQ(EncodableValue(1).asInteger(), 1);
  EXPECT_EQ(EncodableValue(std::int64_t{1} << 40).asInteger(), std::int64_t{1} << 40);
  // A float64 is not read as an integer, even when it is whole.
  EXPECT_EQ(EncodableValue(1.0).asInteger(), std::nullopt);
}

// Reverses IEEE comparison, where NaN differs from itself and 0.0 equals -0.0. Equal values must
// also hash alike, hence the check on NaN.
TEST(EncodableValue, EqualityIsReflexiveForNanAndTellsZerosApart) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(EncodableValue(nan), EncodableValue(nan));
  EXPECT_EQ(EncodableValue(nan).hash(), EncodableValue(nan).hash());
  EXPECT_NE(EncodableValue(0.0), EncodableValue(-0.0));
  EXPECT_EQ(EncodableValue(std::vector<float>{std::nanf("")}),
            EncodableValue(std::vector<float>{std::nanf("")}));
}

TEST(EncodableMap, KeepsInsertionOrderAndReplacesInPlace) {
  // The second "b" overwrites 1 with 3 and keeps position 0; set("a", 4) likewise keeps position
  // 1, and the new key 5 goes last.
  EncodableMap m{{"b", 1}, {"a", 2}, {"b", 3}};
  m.set(5, "five");
  m.set("a", 4);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m.entries()[0], (EncodableMap::Entry{"b", 3}));
  EXPECT_EQ(m.entries()[1], (EncodableMap::Entry{"a", 4}));
  EXPECT_EQ(m.entries()[2], (EncodableMap::Entry{5, "five"}));
  EXPECT_TRUE(m.erase("b"));
  EXPECT_FALSE(m.erase("b"));
  EXPECT_EQ(m.entries()[0].first, EncodableValue("a"));
}

TEST(EncodableMap, FindsByStringAndByAnyKey) {
  const EncodableValue args = EncodableMap{{"size", 32}, {7, "seven"}, {"name", "x"}};
  ASSERT_NE(args.find("size"), nullptr);
  EXPECT_EQ(*args.find("size"), EncodableValue(32));
  EXPECT_EQ(args.find("missing"), nullptr);
  EXPECT_EQ(*args.get<EncodableMap>().find(EncodableValue(7)), EncodableValue("seven"));
  // Keys match by kind as well as number: int64 7 does not find int32 7.
  EXPECT_EQ(args.get<EncodableMap>().find(EncodableValue(std::int64_t{7})), nullptr);
  // Looking up a key in a value that is not a map gives null.
  EXPECT_EQ(EncodableValue(EncodableList{}).find("size"), nullptr);
}

TEST(EncodableMap, EqualityFollowsOrder) {
  EXPECT_EQ((EncodableMap{{"a", 1}, {"b", 2}}), (EncodableMap{{"a", 1}, {"b", 2}}));
  EXPECT_NE((EncodableMap{{"a", 1}, {"b", 2}}), (EncodableMap{{"b", 2}, {"a", 1}}));
}

}  // namespace
}  // namespace korvel::toolkit::channels
