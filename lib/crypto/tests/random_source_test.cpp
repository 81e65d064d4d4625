#include "lib/crypto/insecure_seeded_random.h"
#include "lib/crypto/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace korvel::crypto {
namespace {

TEST(InsecureSeededRandom, SameSeedSameStreamHoweverItIsSplit) {
  InsecureSeededRandom whole(5);
  const Bytes reference = whole.bytes(300);

  InsecureSeededRandom pieces(5);
  Bytes joined;
  for (std::size_t size : {1, 63, 0, 64, 65, 7, 100}) {
    const Bytes part = pieces.bytes(size);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(joined, reference);

  InsecureSeededRandom other(6);
  EXPECT_NE(other.bytes(300), reference);
}

TEST(RandomSource, UniformStaysInRangeAndReachesEveryValue) {
  InsecureSeededRandom random(11);
  std::array<int, 7> counts{};
  for (int i = 0; i < 7000; ++i) {
    const std::uint32_t v = random.uniform(7);
    ASSERT_LT(v, 7u);
    ++counts[v];
  }
  for (int c : counts) EXPECT_GT(c, 800);  // about 1000 each
  EXPECT_EQ(random.uniform(1), 0u);
  EXPECT_EQ(random.uniform(0), 0u);
}

TEST(OsRandomSource, FillsAndTwoDrawsDiffer) {
  RandomSource& random = defaultRandomSource();
  const Bytes a = random.bytes(32);
  const Bytes b = random.bytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_NE(a, Bytes(32, 0));
  std::array<std::uint8_t, 16> buffer{};
  fillRandom(buffer);
  EXPECT_NE(Bytes(buffer.begin(), buffer.end()), Bytes(16, 0));
  EXPECT_EQ(random.secretBytes(24).size(), 24u);
}

}  // namespace
}  // namespace korvel::crypto
