#include "lib/crypto/ed25519.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/insecure_seeded_random.h"
#include "lib/crypto/tests/vector_hex.h"

namespace korvel::crypto {
namespace {

using testing::fromHex;

struct Ed25519Vector {
  const char* name;
  const char* seed;
  const char* publicKey;
  const char* message;
  const char* signature;
};

// RFC 8032 section 7.1, TEST 1 to 3.
const Ed25519Vector kVectors[] = {
    {"Test1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
     "655141438e7a100b"},
    {"Test2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aee"
     "b00d291612bb0c00"},
    {"Test3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28d"
     "c027beceea1ec40a"},
};

class Ed25519Vectors : public ::testing::TestWithParam<Ed25519Vector> {};

TEST_P(Ed25519Vectors, SeedGivesThePublishedKeyAndSignature) {
  const Ed25519Vector& v = GetParam();
  const Ed25519KeyPair pair = Ed25519KeyPair::fromSeed(fromHex(v.seed));
  EXPECT_EQ(hexEncode(pair.publicKey()), v.publicKey);
  EXPECT_EQ(hexEncode(ed25519PublicKeyFromSeed(fromHex(v.seed))), v.publicKey);
  EXPECT_EQ(hexEncode(pair.seed()), v.seed);
  EXPECT_EQ(hexEncode(pair.sign(fromHex(v.message))), v.signature);
}

TEST_P(Ed25519Vectors, PublishedSignatureVerifiesAndAnyChangeIsRefused) {
  const Ed25519Vector& v = GetParam();
  const Bytes key = fromHex(v.publicKey);
  const Bytes message = fromHex(v.message);
  const Bytes signature = fromHex(v.signature);
  EXPECT_TRUE(ed25519Verify(key, message, signature));

  Bytes longer = message;
  longer.push_back(0x00);
  EXPECT_FALSE(ed25519Verify(key, longer, signature));
  for (std::size_t at : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{63}}) {
    Bytes tampered = signature;
    tampered[at] ^= 0x01;
    EXPECT_FALSE(ed25519Verify(key, message, tampered)) << "flipped signature byte " << at;
  }
  Bytes otherKey = key;
  otherKey[0] ^= 0x01;
  EXPECT_FALSE(ed25519Verify(otherKey, message, signature));
}

INSTANTIATE_TEST_SUITE_P(Rfc8032, Ed25519Vectors, ::testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ed25519, VerifyAnswersFalseForMalformedLengths) {
  const Ed25519Vector& v = kVectors[1];
  const Bytes key = fromHex(v.publicKey);
  const Bytes message = fromHex(v.message);
  const Bytes signature = fromHex(v.signature);
  const ByteView shortKey = ByteView(key).first(31);
  const ByteView shortSignature = ByteView(signature).first(63);
  Bytes longSignature = signature;
  longSignature.push_back(0);
  Bytes longKey = key;
  longKey.push_back(0);

  EXPECT_FALSE(ed25519Verify(shortKey, message, signature));
  EXPECT_FALSE(ed25519Verify(longKey, message, signature));
  EXPECT_FALSE(ed25519Verify(key, message, shortSignature));
  EXPECT_FALSE(ed25519Verify(key, message, longSignature));
  EXPECT_FALSE(ed25519Verify({}, {}, {}));
  EXPECT_FALSE(ed25519Verify(Bytes(32, 0), message, Bytes(64, 0)));  // the all-zero key is low order
}

TEST(Ed25519, SeedOfWrongSizeIsAnError) {
  for (std::size_t size : {0, 31, 33, 64}) {
    try {
      (void)Ed25519KeyPair::fromSeed(Bytes(size, 1));
      ADD_FAILURE() << "seed of " << size << " bytes was accepted";
    } catch (const CryptoError& e) {
      EXPECT_EQ(e.kind(), CryptoError::Kind::InvalidLength);
    }
  }
}

TEST(Ed25519, GeneratedKeyPairSignsAndComesFromTheInjectedSource) {
  InsecureSeededRandom random(7);
  const Ed25519KeyPair pair = Ed25519KeyPair::generate(random);
  const Ed25519Signature signature = pair.sign(asBytes("envelope payload"));
  EXPECT_TRUE(ed25519Verify(pair.publicKey(), asBytes("envelope payload"), signature));

  // The same seed reproduces the same identity: the key pair is a function of the source.
  InsecureSeededRandom again(7);
  EXPECT_EQ(Ed25519KeyPair::generate(again).publicKey(), pair.publicKey());
  EXPECT_NE(Ed25519KeyPair::generate().publicKey(), pair.publicKey());
}

TEST(Ed25519, MovedFromKeyPairRefusesToSign) {
  Ed25519KeyPair pair = Ed25519KeyPair::fromSeed(Bytes(32, 9));
  const Ed25519KeyPair moved = std::move(pair);
  EXPECT_TRUE(ed25519Verify(moved.publicKey(), {}, moved.sign({})));
  EXPECT_THROW((void)pair.sign({}), CryptoError);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace korvel::crypto
