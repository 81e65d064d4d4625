#include "lib/crypto/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::crypto {
namespace {

using A = Base64Alphabet;
using M = MissingPadding;

struct EncodeVector {
  std::string bytes;
  const char* standardPadded;
  const char* standardUnpadded;
  const char* urlPadded;
  const char* urlUnpadded;
};

// RFC 4648 section 10, plus bytes whose encodings use the two characters in which the
// alphabets differ.
const EncodeVector kVectors[] = {
    {"", "", "", "", ""},
    {"f", "Zg==", "Zg", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy", "Zm9vYmFy", "Zm9vYmFy"},
    {"\xfb\xff", "+/8=", "+/8", "-_8=", "-_8"},
    {"\xfb\xef\xbe", "++++", "++++", "----", "----"},
};

class Base64Vectors : public ::testing::TestWithParam<EncodeVector> {};

TEST_P(Base64Vectors, EncodeInAllFourForms) {
  const EncodeVector& v = GetParam();
  const ByteView bytes = asBytes(v.bytes);
  EXPECT_EQ(base64Encode(bytes), v.standardPadded);
  EXPECT_EQ(base64Encode(bytes, A::Standard, Base64Padding::Without), v.standardUnpadded);
  EXPECT_EQ(base64Encode(bytes, A::Url), v.urlPadded);
  EXPECT_EQ(base64Encode(bytes, A::Url, Base64Padding::Without), v.urlUnpadded);
}

TEST_P(Base64Vectors, DecodeEveryFormThatIsAccepted) {
  const EncodeVector& v = GetParam();
  const Bytes expected = toBytes(v.bytes);
  EXPECT_EQ(base64Decode(v.standardPadded), expected);
  EXPECT_EQ(base64Decode(v.standardPadded, A::Standard, M::Accept), expected);
  EXPECT_EQ(base64Decode(v.standardUnpadded, A::Standard, M::Accept), expected);
  EXPECT_EQ(base64Decode(v.urlPadded, A::Url), expected);
  EXPECT_EQ(base64Decode(v.urlPadded, A::Url, M::Accept), expected);
  EXPECT_EQ(base64Decode(v.urlUnpadded, A::Url, M::Accept), expected);
}

INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors, ::testing::ValuesIn(kVectors));

struct DecodeCase {
  const char* why;
  const char* text;
  A alphabet;
  M missingPadding;
  std::optional<std::string> expected;  // std::nullopt: refused
};

class Base64Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, AcceptsOrRefuses) {
  const DecodeCase& c = GetParam();
  const auto decoded = base64Decode(c.text, c.alphabet, c.missingPadding);
  if (c.expected) {
    ASSERT_TRUE(decoded.has_value()) << c.why;
    EXPECT_EQ(toString(*decoded), *c.expected) << c.why;
  } else {
    EXPECT_EQ(decoded, std::nullopt) << c.why << ": \"" << c.text << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    ::testing::Values(
        DecodeCase{"missing padding refused by default", "Zg", A::Standard, M::Refuse, std::nullopt},
        DecodeCase{"missing padding refused for url too", "Zm8", A::Url, M::Refuse, std::nullopt},
        DecodeCase{"partial padding refused", "Zg=", A::Standard, M::Refuse, std::nullopt},
        DecodeCase{"partial padding refused even when missing is fine", "Zg=", A::Url, M::Accept, std::nullopt},
        DecodeCase{"too much padding", "Zm8==", A::Standard, M::Refuse, std::nullopt},
        DecodeCase{"padding alone", "====", A::Standard, M::Accept, std::nullopt},
        DecodeCase{"data after padding", "Zg==Zg==", A::Standard, M::Refuse, std::nullopt},
        DecodeCase{"padding in the middle", "Zg==Zm9v", A::Standard, M::Accept, std::nullopt},
        DecodeCase{"impossible length", "Zm9vY", A::Standard, M::Accept, std::nullopt},
        DecodeCase{"single character", "Z", A::Url, M::Accept, std::nullopt},
        DecodeCase{"non-canonical trailing bits (padded)", "Zh==", A::Standard, M::Refuse, std::nullopt},
        DecodeCase{"non-canonical trailing bits (unpadded)", "Zm9", A::Url, M::Accept, std::nullopt},
        DecodeCase{"url characters in standard", "-_8=", A::Standard, M::Refuse, std::nullopt},
        DecodeCase{"standard characters in url", "+/8=", A::Url, M::Refuse, std::nullopt},
        DecodeCase{"space inside", "Zm9v YmFy", A::Standard, M::Refuse, std::nullopt},
        DecodeCase{"line break at end", "Zm9v\n", A::Standard, M::Refuse, std::nullopt},
        DecodeCase{"leading space", " Zm9v", A::Url, M::Accept, std::nullopt},
        DecodeCase{"percent escape", "Zm9v%3D", A::Url, M::Accept, std::nullopt},
        DecodeCase{"non-ASCII byte", "Zm9\xc3\xa9", A::Standard, M::Accept, std::nullopt},
        DecodeCase{"full padding still fine when missing is accepted", "Zm9vYg==", A::Url, M::Accept, "foob"},
        DecodeCase{"empty", "", A::Standard, M::Refuse, ""}));

TEST(Base64, EmbeddedNulIsRefused) {
  // The table above holds C strings; this one carries its NUL inside the view.
  EXPECT_EQ(base64Decode(std::string_view("Zm\0v", 4)), std::nullopt);
}

TEST(Base64, RoundTripsEveryLengthAndByteInBothAlphabets) {
  Bytes bytes;
  for (int i = 0; i < 70; ++i) {
    for (A alphabet : {A::Standard, A::Url}) {
      EXPECT_EQ(base64Decode(base64Encode(bytes, alphabet), alphabet), bytes) << i;
      EXPECT_EQ(base64Decode(base64Encode(bytes, alphabet, Base64Padding::Without), alphabet, M::Accept), bytes) << i;
    }
    bytes.push_back(static_cast<std::uint8_t>(255 - i * 7));
  }
}

struct LenientCase {
  const char* why;
  std::string text;
  std::optional<std::string> eitherAlphabet;  // base64DecodeEitherAlphabet; nullopt: refused
  std::optional<std::string> normalized;      // base64DecodeNormalized
};

TEST(Base64, EitherAlphabetAndNormalizedForms) {
  const LenientCase cases[] = {
      {"standard", "+/8=", "\xfb\xff", "\xfb\xff"},
      {"url-safe", "-_8=", "\xfb\xff", "\xfb\xff"},
      {"both alphabets in one text", "+_8=", "\xfb\xff", "\xfb\xff"},
      {"missing fill", "Zg", std::nullopt, "f"},
      {"missing single fill", "Zm8", std::nullopt, "fo"},
      {"partial fill", "Zg=", std::nullopt, std::nullopt},
      {"too much fill", "Zm8==", std::nullopt, std::nullopt},
      {"escaped fill", "Zm8%3D", std::nullopt, "fo"},
      {"escaped fill in small letters", "Zg%3d%3d", std::nullopt, "f"},
      {"escaped plus and slash", "%2B%2F8", std::nullopt, "\xfb\xff"},
      {"escaped letter", "%5Am8", std::nullopt, "fo"},
      {"escape of a character outside the alphabets", "Zm8%20", std::nullopt, std::nullopt},
      {"escape cut short", "Zm8%3", std::nullopt, std::nullopt},
      {"escape of no hex digits", "Zm%G1", std::nullopt, std::nullopt},
      {"impossible length", "Zm9vY", std::nullopt, std::nullopt},
      {"white space inside", "Zm 8=", std::nullopt, std::nullopt},
      {"non-canonical trailing bits", "Zh", std::nullopt, std::nullopt},
      {"empty", "", "", ""},
  };
  for (const LenientCase& c : cases) {
    const auto either = base64DecodeEitherAlphabet(c.text);
    const auto normalized = base64DecodeNormalized(c.text);
    EXPECT_EQ(either ? std::optional<std::string>(toString(*either)) : std::nullopt, c.eitherAlphabet) << c.why;
    EXPECT_EQ(normalized ? std::optional<std::string>(toString(*normalized)) : std::nullopt, c.normalized) << c.why;
  }
}

}  // namespace
}  // namespace korvel::crypto
