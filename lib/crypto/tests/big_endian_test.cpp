#include "lib/crypto/big_endian.h"

#include <gtest/gtest.h>

#include <array>

namespace korvel::crypto {
namespace {

TEST(BigEndianTest, IntegersGoMostSignificantByteFirstAndComeBackUnchanged) {
  std::array<std::uint8_t, 8> out{};
  storeBe32(out.data(), 0x01020304u);
  EXPECT_EQ(out, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 0, 0, 0, 0}));
  EXPECT_EQ(loadBe32(out.data()), 0x01020304u);

  storeBe64(out.data(), 0xF1E2D3C4B5A69788ull);
  EXPECT_EQ(out, (std::array<std::uint8_t, 8>{0xF1, 0xE2, 0xD3, 0xC4, 0xB5, 0xA6, 0x97, 0x88}));
  EXPECT_EQ(loadBe64(out.data()), 0xF1E2D3C4B5A69788ull);
  EXPECT_EQ(loadBe32(out.data() + 4), 0xB5A69788u);
}

}  // namespace
}  // namespace korvel::crypto
