/*
 * Tests X25519 from the bare function up to key pairs. Published vectors fix the results of single
 * multiplications, of a thousand chained ones and of a complete exchange between two parties. The
 * rest covers what must be refused, namely low-order peer points and wrong lengths, and shows that
 * key generation depends on nothing but the random source it is given. Keys and points are written
 * as hex and decoded by fromHex, which throws on malformed text.
 */
#include "lib/crypto/x25519.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/insecure_seeded_random.h"
#include "lib/crypto/tests/vector_hex.h"

namespace korvel::crypto {
namespace {

using testing::fromHex;

struct X25519Vector {
  const char* name;
  const char* scalar;
  const char* u;
  const char* result;
};

// RFC 7748 section 5.2 (the second u-coordinate has its top bit set, which the function
// must ignore) and section 6.1 (both public keys and the shared secret).
const X25519Vector kVectors[] = {
    {"Section52First", "a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
     "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
     "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
    {"Section52Second", "4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
     "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
     "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    {"Section61AliceTimesBob", "7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb",
     "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f",
     "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
    {"Section61BobTimesAlice", "5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6",
     "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a",
     "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
};

class X25519Vectors : public ::testing::TestWithParam<X25519Vector> {};

TEST_P(X25519Vectors, ScalarMultiplicationGivesThePublishedResult) {
  const X25519Vector& v = GetParam();
  // The comparison is between hex texts, so a mismatch prints both values in the form the vectors
  // are written in.
  EXPECT_EQ(hexEncode(x25519(fromHex(v.scalar), fromHex(v.u))), v.result);
}

INSTANTIATE_TEST_SUITE_P(Rfc7748, X25519Vectors, ::testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.name); });

// Each side multiplies its own private scalar with the other's public key. Both orders of
// multiplication reach the same point, so the two secrets must be equal, and here they must also
// equal the published one.
TEST(X25519, Section61KeyPairsAgree) {
  const X25519KeyPair alice =
      X25519KeyPair::fromPrivateKey(fromHex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb"));
  const X25519KeyPair bob =
      X25519KeyPair::fromPrivateKey(fromHex("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6"));
  EXPECT_EQ(hexEncode(alice.publicKey()), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(hexEncode(bob.publicKey()), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  EXPECT_EQ(hexEncode(alice.sharedSecret(bob.publicKey())),
            "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  EXPECT_EQ(hexEncode(bob.sharedSecret(alice.publicKey())),
            "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
}

TEST(X25519, Section52IteratedOnceAndAThousandTimes) {
  // k = u = 9; then repeatedly (k, u) = (X25519(k, u), k).
  Bytes k(32, 0);
  k[0] = 9;
  Bytes u = k;
  for (int i = 1; i <= 1000; ++i) {
    // Computed into a buffer of its own, because both inputs are still needed: k moves to u next
    // and only then takes the new value.
    const SecretBytes r = x25519(k, u);
    // Must come before k is overwritten; the other way round, u would receive the new result and
    // the chain would leave the published sequence.
    u = k;
    k.assign(r.view().begin(), r.view().end());
    // The value after one round is published as well, so a failure here points at the function
    // itself, while a failure only at the end points at a rarer case met along the chain.
    if (i == 1) {
      EXPECT_EQ(hexEncode(k), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
    }
  }
  EXPECT_EQ(hexEncode(k), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

// Points of small order (and their non-canonical encodings): every scalar maps them to
// zero, so a peer could force the secret. Key exchange must refuse them.
class X25519LowOrder : public ::testing::TestWithParam<const char*> {};

TEST_P(X25519LowOrder, IsRefusedWithAnError) {
  // A fresh key on each run does no harm, since the refusal must not depend on the scalar.
  const X25519KeyPair ours = X25519KeyPair::generate();
  try {
    (void)ours.sharedSecret(fromHex(GetParam()));
    // Reached only when no exception came. The try block is used in place of EXPECT_THROW so that
    // the kind of the error can be examined too. A malformed vector is not mistaken for a refusal,
    // because fromHex throws std::invalid_argument, which this catch does not take.
    ADD_FAILURE() << "low-order point accepted: " << GetParam();
  } catch (const CryptoError& e) {
    EXPECT_EQ(e.kind(), CryptoError::Kind::LowOrderPoint);
  }
}

// The encodings are little-endian, so the first byte is the lowest: "01" followed by zeros is 1,
// and with p = 2^255 - 19 the text from "ed" to "7f" is p itself.
INSTANTIATE_TEST_SUITE_P(
    Points, X25519LowOrder,
    ::testing::Values("0000000000000000000000000000000000000000000000000000000000000000",   // 0
                      "0100000000000000000000000000000000000000000000000000000000000000",   // 1
                      "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",   // order 8
                      "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",   // order 8
                      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",   // p - 1
                      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",   // p (= 0)
                      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"));  // p + 1 (= 1)

TEST(X25519, WrongSizesAreErrors) {
  const X25519KeyPair ours = X25519KeyPair::generate();
  // Both neighbours of the right length, 32, and the empty input.
  for (std::size_t size : {0, 31, 33}) {
    EXPECT_THROW((void)ours.sharedSecret(Bytes(size, 9)), CryptoError) << size;
    EXPECT_THROW((void)X25519KeyPair::fromPrivateKey(Bytes(size, 9)), CryptoError) << size;
    // The second argument has the right size, so only the scalar can be the cause of the error.
    EXPECT_THROW((void)x25519(Bytes(size, 9), ours.publicKey()), CryptoError) << size;
  }
}

TEST(X25519, GeneratedPairsAgreeAndFollowTheInjectedSource) {
  InsecureSeededRandom random(42);
  const X25519KeyPair a = X25519KeyPair::generate(random);
  const X25519KeyPair b = X25519KeyPair::generate(random);
  // Two pairs drawn in turn from one source must differ; otherwise the source would not have
  // advanced between them.
  EXPECT_NE(a.publicKey(), b.publicKey());
  EXPECT_EQ(hexEncode(a.sharedSecret(b.publicKey())), hexEncode(b.sharedSecret(a.publicKey())));
  // Shows that the stored private key is still the one the public key was derived from.
  EXPECT_EQ(a.publicKey(), x25519PublicKey(a.privateKey()));

  // A new source with the same seed starts from the beginning, so its first pair must match a, not
  // b.
  InsecureSeededRandom again(42);
  EXPECT_EQ(X25519KeyPair::generate(again).publicKey(), a.publicKey());
}

}  // namespace
}  // namespace korvel::crypto
