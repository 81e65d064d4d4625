/*
 * Tests the making and the recognising of UUID texts against each other and against fixed
 * examples. Random sources with known output are passed to uuidV4, which makes its result
 * predictable to the bit or at least repeatable from a seed. A table of hand-written texts then
 * probes the two validity checks, mostly with small departures from one valid UUID.
 */
#include "lib/crypto/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/crypto/hex.h"
#include "lib/crypto/insecure_seeded_random.h"

namespace korvel::crypto {
namespace {

// Answers fixed bytes, to see exactly which bits the generator overwrites.
class FixedRandom final : public RandomSource {
 public:
  explicit FixedRandom(std::uint8_t value) : _value(value) {}
  // Fills the whole view whatever its size, so each bit that differs in the UUID was set by the
  // generator.
  void fill(MutableByteView out) override { std::fill(out.begin(), out.end(), _value); }

 private:
  std::uint8_t _value;
};

TEST(Uuid, SetsVersionAndVariantBitsAndKeepsTheRest) {
  FixedRandom ones(0xff);
  // Byte 6 goes from 0xff to 0x4f and byte 8 from 0xff to 0xbf; with zeros below they become 0x40
  // and 0x80.
  EXPECT_EQ(uuidV4(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  FixedRandom zeros(0x00);
  EXPECT_EQ(uuidV4(zeros), "00000000-0000-4000-8000-000000000000");
}

TEST(Uuid, GeneratedTextsAreCanonicalLowerCaseVersion4) {
  InsecureSeededRandom random(3);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = uuidV4(random);
    EXPECT_TRUE(isUuidV4Text(id)) << id;
    // Needed besides isUuidV4Text, which accepts upper-case digits too.
    for (char c : id) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    seen.insert(id);
  }
  // A set drops duplicates, so 200 entries mean that no id came twice.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_TRUE(isUuidV4Text(uuidV4()));
}

TEST(Uuid, FollowsTheInjectedSource) {
  InsecureSeededRandom a(9), b(9);
  EXPECT_EQ(uuidV4(a), uuidV4(b));
}

struct TextCase {
  const char* text;
  bool isUuid;
  bool isV4;
};

class UuidText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UuidText, Validity) {
  EXPECT_EQ(isUuidText(GetParam().text), GetParam().isUuid) << GetParam().text;
  // A text can pass the first check and fail this one, as the version 1 row does, but not the
  // other way round.
  EXPECT_EQ(isUuidV4Text(GetParam().text), GetParam().isV4) << GetParam().text;
}

// The variant rows surround the accepted digits 8 to b (binary 1000 to 1011) with 7 (0111) and c
// (1100). The row with the moved dash still has 36 characters, so the length check lets it through
// and only the dash positions can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UuidText,
    ::testing::Values(TextCase{"1b4e28ba-2fa1-41d2-883f-0016d3cca427", true, true},
                      TextCase{"1B4E28BA-2FA1-41D2-B83F-0016D3CCA427", true, true},   // upper case
                      TextCase{"1b4e28ba-2fa1-41d2-a83f-0016d3cca427", true, true},   // variant a
                      TextCase{"1b4e28ba-2fa1-41d2-983f-0016d3cca427", true, true},   // variant 9
                      TextCase{"1b4e28ba-2fa1-11d2-883f-0016d3cca427", true, false},  // version 1
                      TextCase{"1b4e28ba-2fa1-41d2-c83f-0016d3cca427", true, false},  // variant 110
                      TextCase{"1b4e28ba-2fa1-41d2-783f-0016d3cca427", true, false},  // variant 0
                      TextCase{"1b4e28ba2fa141d2883f0016d3cca427", false, false},     // no dashes
                      TextCase{"{1b4e28ba-2fa1-41d2-883f-0016d3cca427}", false, false},
                      TextCase{"1b4e28ba-2fa1-41d2-883f-0016d3cca42", false, false},  // short
                      TextCase{"1b4e28ba-2fa1-41d2-883f-0016d3cca4277", false, false},
                      TextCase{"1b4e28ba-2fa141-d2-883f-0016d3cca427", false, false},  // dash moved
                      TextCase{"1b4e28ga-2fa1-41d2-883f-0016d3cca427", false, false},  // not hex
                      TextCase{" b4e28ba-2fa1-41d2-883f-0016d3cca427", false, false},
                      TextCase{"", false, false}));

}  // namespace
}  // namespace korvel::crypto
