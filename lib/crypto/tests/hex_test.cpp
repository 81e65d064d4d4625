#include "lib/crypto/hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::crypto {
namespace {

TEST(Hex, EncodesLowerCase) {
  EXPECT_EQ(hexEncode(Bytes{0x00, 0x0f, 0xa5, 0xff}), "000fa5ff");
  EXPECT_EQ(hexEncode(Bytes{}), "");
}

struct HexDecodeCase {
  const char* text;
  std::optional<Bytes> expected;
};

class HexDecode : public ::testing::TestWithParam<HexDecodeCase> {};

TEST_P(HexDecode, AcceptsBothCasesAndRefusesEverythingElse) {
  EXPECT_EQ(hexDecode(GetParam().text), GetParam().expected) << "text: \"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexDecode,
    ::testing::Values(HexDecodeCase{"", Bytes{}}, HexDecodeCase{"000fa5ff", Bytes{0x00, 0x0f, 0xa5, 0xff}},
                      HexDecodeCase{"DEADbeef", Bytes{0xde, 0xad, 0xbe, 0xef}},
                      HexDecodeCase{"abc", std::nullopt},      // odd length
                      HexDecodeCase{"a", std::nullopt},        // a lone digit
                      HexDecodeCase{"0g", std::nullopt},       // not a digit
                      HexDecodeCase{"de ad", std::nullopt},    // separator
                      HexDecodeCase{"dead\n", std::nullopt},   // trailing newline
                      HexDecodeCase{"0x12", std::nullopt},     // prefix
                      HexDecodeCase{"de:ad", std::nullopt}));  // colon-separated

TEST(Hex, DecodeOfEncodeIsIdentityForEveryByte) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(hexDecode(hexEncode(all)), all);
}

}  // namespace
}  // namespace korvel::crypto
