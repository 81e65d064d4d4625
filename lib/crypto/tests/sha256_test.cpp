/*
 * Checks SHA-256 against known digests along two routes: the one-shot functions, and a Sha256
 * object fed in pieces, where the way the message is cut must not change the result. The remaining
 * tests cover the state the object carries, which has to start afresh after finish() and has to
 * travel along with a move.
 */
#include "lib/crypto/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/hex.h"

namespace korvel::crypto {
namespace {

struct Sha256Vector {
  const char* name;
  // The 56-character message leaves too little room in its 64-byte block for SHA-256's padding
  // byte and 8-byte length, so it needs a second block.
  std::string message;
  const char* digestHex;
};

// FIPS 180-2 appendix B examples and the digest of the empty message.
const Sha256Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448bit", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

class Sha256Vectors : public ::testing::TestWithParam<Sha256Vector> {};

TEST_P(Sha256Vectors, OneShotAndHexMatchThePublishedDigest) {
  const Sha256Vector& v = GetParam();
  EXPECT_EQ(sha256Hex(asBytes(v.message)), v.digestHex);
  EXPECT_EQ(hexEncode(sha256(asBytes(v.message))), v.digestHex);
}

TEST_P(Sha256Vectors, ByteAtATimeGivesTheSameDigest) {
  const Sha256Vector& v = GetParam();
  Sha256 hasher;
  // For the empty message the loop never runs, so finish() is also tried without an update()
  // before it.
  for (char c : v.message) hasher.update(asBytes(std::string_view(&c, 1)));
  EXPECT_EQ(hexEncode(hasher.finish()), v.digestHex);
}

INSTANTIATE_TEST_SUITE_P(Fips180, Sha256Vectors, ::testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sha256, OneMillionTimesAInUnevenPieces) {
  // Pieces of 997 bytes cross the 64-byte block boundaries at every offset.
  const std::string piece(997, 'a');
  Sha256 hasher;
  std::size_t left = 1'000'000;
  while (left > 0) {
    const std::size_t n = std::min(left, piece.size());
    hasher.update(asBytes(std::string_view(piece).substr(0, n)));
    // The million bytes are 1003 full pieces of 997 and a last one of 9.
    left -= n;
  }
  EXPECT_EQ(hexEncode(hasher.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, FinishStartsTheHasherOver) {
  Sha256 hasher;
  hasher.update(asBytes("ab"));
  (void)hasher.finish();
  // Had the earlier "ab" stayed behind, the next digest would be that of "ababc".
  hasher.update(asBytes("abc"));
  EXPECT_EQ(hexEncode(hasher.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Nothing was fed since the previous finish(), so this must be the digest of the empty message.
  EXPECT_EQ(hexEncode(hasher.finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256, MovedHasherKeepsItsState) {
  Sha256 first;
  first.update(asBytes("a"));
  Sha256 second = std::move(first);
  second.update(asBytes("bc"));
  EXPECT_EQ(hexEncode(second.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace korvel::crypto
