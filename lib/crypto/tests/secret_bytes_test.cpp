/*
 * Pins down how secret bytes are owned, emptied and compared. A move must hand over the one
 * buffer, clone() must make a second one, and wipe() must leave nothing to point at. Contents are
 * checked through constantTimeEqual, whose own rules are tested by the parameterised cases at the
 * end, so a failure there also puts the earlier results in doubt.
 */
#include "lib/crypto/secret_bytes.h"
#include "lib/crypto/secure_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::crypto {
namespace {

TEST(SecretBytes, HoldsACopyAndMovesWithoutCopying) {
  const Bytes key(32, 0xab);
  SecretBytes secret(key);
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_TRUE(constantTimeEqual(secret, key));

  // Taken before the move, because secret gives this address up to moved.
  const std::uint8_t* buffer = secret.data();
  SecretBytes moved = std::move(secret);
  EXPECT_EQ(moved.data(), buffer);  // the same buffer: no unwiped copy left behind
  EXPECT_TRUE(secret.empty());      // NOLINT(bugprone-use-after-move)

  const SecretBytes copy = moved.clone();
  EXPECT_NE(copy.data(), moved.data());
  EXPECT_TRUE(constantTimeEqual(copy, moved));
}

TEST(SecretBytes, WipeZeroesAndEmpties) {
  SecretBytes secret(Bytes(16, 0x5a));
  secret.wipe();
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(secret.data(), nullptr);

  SecretBytes sized(8);
  // The size constructor must give eight readable zero bytes, not an empty object.
  EXPECT_TRUE(constantTimeEqual(sized, Bytes(8, 0)));
}

TEST(SecretBytes, AssigningOverReleasesTheOldKey) {
  SecretBytes a(Bytes(4, 1));
  a = SecretBytes(Bytes(2, 2));
  EXPECT_TRUE(constantTimeEqual(a, Bytes(2, 2)));
}

TEST(SecureZero, OverwritesBytesAndTextsInPlace) {
  Bytes seed(32, 0x77);
  secureZero(seed);
  EXPECT_EQ(seed, Bytes(32, 0));
  std::string password = "hunter2";
  secureZero(password);
  // Seven NULs, one for each letter: the length stays and only the content goes, unlike wipe(),
  // which leaves the object empty.
  EXPECT_EQ(password, std::string(7, '\0'));
}

struct EqualCase {
  Bytes a;
  Bytes b;
  bool equal;
};

class ConstantTimeEqual : public ::testing::TestWithParam<EqualCase> {};

TEST_P(ConstantTimeEqual, ComparesContentAndLength) {
  EXPECT_EQ(constantTimeEqual(GetParam().a, GetParam().b), GetParam().equal);
  // Asked again with the sides swapped, so {1, 2, 3} against {1, 2} also runs with the shorter
  // side first.
  EXPECT_EQ(constantTimeEqual(GetParam().b, GetParam().a), GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstantTimeEqual,
                         ::testing::Values(EqualCase{{}, {}, true}, EqualCase{{1, 2, 3}, {1, 2, 3}, true},
                                           EqualCase{{1, 2, 3}, {1, 2, 4}, false},
                                           EqualCase{{0, 2, 3}, {1, 2, 3}, false},
                                           EqualCase{{1, 2, 3}, {1, 2}, false}, EqualCase{{}, {0}, false}));

}  // namespace
}  // namespace korvel::crypto
