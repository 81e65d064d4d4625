#include "platform/toolkit/channels/standard_codec.h"

#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvel::toolkit::channels {
namespace {

using testing::hex;
using testing::toHex;

EncodableValue nested(std::size_t levels) {
  EncodableValue v;
  for (std::size_t i = 0; i < levels; ++i) v = EncodableList{v};
  return v;
}

// The arguments of a typical channel call: strings, ints, bools, a byte list, a list of maps.
EncodableMap connectArguments() {
  Bytes seed(32);
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 7);
  return EncodableMap{
      {"profile", std::string(600, 'p')},
      {"seed", seed},
      {"trust_roots", EncodableList{"root-a", "root-b"}},
      {"features", EncodableMap{{"split", true}, {"mtu", 1380}}},
      {"force_draxo1", false},
      {"operation_id", std::int64_t{1} << 40},
      {"app_routes", EncodableList{EncodableMap{{"path", "C:\\Programs\\a.exe"}, {"mode", 1}}}},
      {"block_notice_configuration", nullptr},
  };
}

struct RoundTripCase {
  const char* name;
  EncodableValue value;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Every value comes back equal and of the same kind, and the decoded value encodes to the
// very same bytes (a message has one form).
TEST_P(RoundTrip, DecodesToTheSameValueAndReencodesToTheSameBytes) {
  const EncodableValue& value = GetParam().value;
  const Bytes bytes = StandardMessageCodec::encode(value);
  DecodeResult<EncodableValue> decoded = StandardMessageCodec::decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error().describe() << " in " << toHex(bytes);
  EXPECT_EQ(decoded.value().type(), value.type());
  EXPECT_EQ(decoded.value(), value);
  EXPECT_EQ(StandardMessageCodec::encode(decoded.value()), bytes);
}

std::vector<RoundTripCase> roundTripCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  return {
      {"null", nullptr},
      {"true", true},
      {"false", false},
      {"int32_zero", 0},
      {"int32_min", std::numeric_limits<std::int32_t>::min()},
      {"int32_max", std::numeric_limits<std::int32_t>::max()},
      {"int64_small_stays_int64", std::int64_t{-1}},
      {"int64_beyond_int32", std::int64_t{1} << 31},
      {"int64_min", std::numeric_limits<std::int64_t>::min()},
      {"int64_max", std::numeric_limits<std::int64_t>::max()},
      {"double_zero", 0.0},
      {"double_negative_zero", -0.0},
      {"double_nan", nan},
      {"double_inf", inf},
      {"double_minus_inf", -inf},
      {"double_denormal", std::numeric_limits<double>::denorm_min()},
      {"string_empty", ""},
      {"string_unicode", "Grüße, 日本語, עברית, 🎉"},
      {"string_two_byte_size", std::string(254, 'x')},
      {"string_four_byte_size", std::string(70000, 'y')},
      {"bytes_empty", Bytes{}},
      {"bytes", Bytes{0, 1, 127, 128, 255}},
      {"bytes_large", Bytes(65536, 0xAB)},
      {"int32_list", std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::min(), 0, 7}},
      {"int64_list", std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max(), -1}},
      {"float32_list", std::vector<float>{1.5f, std::numeric_limits<float>::quiet_NaN(), -0.0f}},
      {"float64_list", std::vector<double>{nan, inf, -0.0, 3.25}},
      {"typed_lists_empty", EncodableList{std::vector<std::int32_t>{}, std::vector<double>{}}},
      {"list_empty", EncodableList{}},
      {"list_mixed_alignment",
       EncodableList{true, 1.5, "ab", std::vector<double>{2.0}, 3, std::vector<float>{1.0f}}},
      {"list_nested", EncodableList{EncodableList{}, EncodableList{EncodableList{1}}, nullptr}},
      {"map_empty", EncodableMap{}},
      {"map_keeps_insertion_order", EncodableMap{{"z", 1}, {"a", 2}, {"m", 3}}},
      {"map_non_string_keys",
       EncodableMap{{1, "int32 one"},
                    {std::int64_t{1}, "int64 one"},
                    {nullptr, "null"},
                    {EncodableList{1, 2}, "list"},
                    {EncodableMap{{"k", "v"}}, "map"},
                    {1.0, "double"}}},
      {"map_large", [] {
         EncodableMap m;
         for (int i = 0; i < 300; ++i) m.set(i % 2 ? EncodableValue(i) : EncodableValue(std::to_string(i)), i);
         return m;
       }()},
      {"map_nan_key", EncodableMap{{std::numeric_limits<double>::quiet_NaN(), 1}}},
      {"nesting_at_the_limit", nested(StandardMessageCodec::kMaxNesting)},
      {"typical_channel_arguments", connectArguments()},
  };
}

INSTANTIATE_TEST_SUITE_P(AllKinds, RoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct WireCase {
  const char* name;
  EncodableValue value;
  const char* bytes;
};

class WireForm : public ::testing::TestWithParam<WireCase> {};

// The exact bytes: type bytes, little-endian numbers, size forms and alignment padding.
TEST_P(WireForm, EncodesToTheDocumentedBytes) {
  EXPECT_EQ(toHex(StandardMessageCodec::encode(GetParam().value)), toHex(hex(GetParam().bytes)));
}

std::string repeated(const char* unit, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}

std::vector<WireCase> wireCases() {
  static const std::string size253 = "08 fd " + repeated("00 ", 253);
  static const std::string size254 = "08 fe fe 00 " + repeated("00 ", 254);
  static const std::string size65536 = "08 ff 00 00 01 00 " + repeated("00 ", 65536);
  return {
      {"null", nullptr, "00"},
      {"true", true, "01"},
      {"false", false, "02"},
      {"int32", 5, "03 05 00 00 00"},
      {"int32_negative", -2, "03 fe ff ff ff"},
      {"int64", std::int64_t{5}, "04 05 00 00 00 00 00 00 00"},
      {"double_is_aligned_to_8", 1.0, "06 00 00 00 00 00 00 00  00 00 00 00 00 00 f0 3f"},
      {"string", "é", "07 02 c3 a9"},
      {"bytes", Bytes{1, 2}, "08 02 01 02"},
      {"int32_list_is_aligned_to_4", std::vector<std::int32_t>{1}, "09 01 00 00 01 00 00 00"},
      {"float64_list_is_aligned_to_8", std::vector<double>{1.0},
       "0b 01 00 00 00 00 00 00  00 00 00 00 00 00 f0 3f"},
      {"float32_list", std::vector<float>{1.0f}, "0e 01 00 00 00 00 80 3f"},
      {"list", EncodableList{true, nullptr}, "0c 02 01 00"},
      {"map_in_order", EncodableMap{{"b", 1}, {"a", false}}, "0d 02 07 01 62 03 01 00 00 00 07 01 61 02"},
      {"size_one_byte_up_to_253", Bytes(253), size253.c_str()},
      {"size_254_takes_uint16", Bytes(254), size254.c_str()},
      {"size_65536_takes_uint32", Bytes(65536), size65536.c_str()},
  };
}

INSTANTIATE_TEST_SUITE_P(Format, WireForm, ::testing::ValuesIn(wireCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  std::string bytes;
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, IsAnErrorValue) {
  const Bytes bytes = hex(GetParam().bytes);
  DecodeResult<EncodableValue> decoded = StandardMessageCodec::decode(bytes);
  ASSERT_FALSE(decoded.ok()) << "decoded to " << decoded.value().debugString();
  EXPECT_FALSE(decoded.error().reason.empty());
  EXPECT_LE(decoded.error().offset, bytes.size());
}

// A map of `count` int32 keys 0, 1, ... (null values) whose last key repeats key 5.
std::string mapWithLateDuplicate(int count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0d %02x ", count);
  std::string s = buf;
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "03 %02x 00 00 00 00 ", i == count - 1 ? 5 : i);
    s += buf;
  }
  return s;
}

std::vector<MalformedCase> malformedCases() {
  return {
      {"empty", ""},
      {"unknown_type_5", "05"},
      {"unknown_type_15", "0f"},
      {"unknown_type_255", "ff"},
      {"int32_truncated", "03 01 02"},
      {"int64_truncated", "04 00 00 00"},
      {"double_truncated_in_padding", "06 00 00"},
      {"double_truncated_in_value", "06 00 00 00 00 00 00 00 00 00"},
      {"double_padding_not_zero", "06 01 00 00 00 00 00 00 00 00 00 00 00 00 f0 3f"},
      {"string_size_missing", "07"},
      {"string_longer_than_message", "07 05 61 62"},
      {"string_invalid_byte", "07 01 ff"},
      {"string_overlong_nul", "07 02 c0 80"},
      {"string_surrogate", "07 03 ed a0 80"},
      {"string_beyond_u10ffff", "07 04 f4 90 80 80"},
      {"string_cut_sequence", "07 01 e2"},
      {"string_lone_continuation", "07 01 80"},
      {"size_uint16_truncated", "08 fe 01"},
      {"size_uint32_truncated", "08 ff 01 00"},
      {"size_uint16_not_shortest", "08 fe 05 00 00 00 00 00 00"},
      {"size_uint32_not_shortest", "08 ff 05 00 00 00 00 00 00 00 00"},
      {"bytes_size_4g", "08 ff ff ff ff ff 00"},
      {"int32_list_size_4g", "09 ff ff ff ff ff 00 00 01 00 00 00"},
      {"int64_list_longer_than_message", "0a 02 00 00 00 00 00 00 01 00 00 00 00 00 00 00"},
      {"typed_list_padding_not_zero", "09 01 07 00 01 00 00 00"},
      {"list_count_4g", "0c ff ff ff ff ff 00 00"},
      {"list_truncated", "0c 02 00"},
      {"list_element_malformed", "0c 01 05"},
      {"map_count_4g", "0d ff ff ff ff ff 00 00"},
      {"map_value_missing", "0d 01 00"},
      {"map_duplicate_string_key", "0d 02 07 01 61 00 07 01 61 01"},
      {"map_duplicate_int_key", "0d 02 03 01 00 00 00 00 03 01 00 00 00 01"},
      {"map_duplicate_list_key", "0d 02 0c 01 01 00 0c 01 01 00"},
      {"large_map_duplicate_key", mapWithLateDuplicate(40)},
      {"nesting_past_the_limit", repeated("0c 01 ", StandardMessageCodec::kMaxNesting + 1) + "00"},
      {"nesting_far_past_the_limit", repeated("0d 01 00 ", 100000) + "00"},
      {"trailing_byte", "00 00"},
      {"trailing_after_list", "0c 00 01"},
  };
}

INSTANTIATE_TEST_SUITE_P(Inputs, Malformed, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Totality beyond the table: every cut and every byte flip of a rich message decodes to a
// value or an error, never anything worse (the sanitizer builds run this too).
TEST(StandardCodecTotality, EveryTruncationIsAnErrorAndNoMutationCrashes) {
  const Bytes good = StandardMessageCodec::encode(EncodableList{
      connectArguments(), std::vector<double>{1.0, 2.0}, std::vector<std::int32_t>{1, 2},
      EncodableMap{{1, EncodableList{"é", Bytes{1}}}}});
  for (std::size_t len = 0; len < good.size(); ++len) {
    EXPECT_FALSE(StandardMessageCodec::decode(std::span(good.data(), len)).ok()) << len;
  }
  std::size_t decodedSomething = 0;
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      Bytes bad = good;
      bad[i] ^= flip;
      if (StandardMessageCodec::decode(bad).ok()) ++decodedSomething;
    }
  }
  // Flips inside string and byte payloads legitimately decode; the point is no crash.
  EXPECT_GT(decodedSomething, 0u);
}

TEST(StandardCodecErrors, ADuplicateKeyIsReportedWhereTheSecondKeyStarts) {
  DecodeResult<EncodableValue> decoded =
      StandardMessageCodec::decode(hex("0d 02 07 01 61 00 07 01 61 01"));
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().offset, 6u);
  EXPECT_EQ(decoded.error().describe(), "a map key occurs twice at byte 6");
}

TEST(StandardCodecErrors, EncodingRefusesWhatCouldNotBeDecoded) {
  EXPECT_THROW(StandardMessageCodec::encode(EncodableList{std::string("\xff")}), EncodeError);
  EXPECT_THROW(StandardMessageCodec::encode(std::string("\xed\xa0\x80")), EncodeError);
  EXPECT_THROW(StandardMessageCodec::encode(nested(StandardMessageCodec::kMaxNesting + 1)),
               EncodeError);
}

}  // namespace
}  // namespace korvel::toolkit::channels
