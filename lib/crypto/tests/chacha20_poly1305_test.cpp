#include "lib/crypto/chacha20_poly1305.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/insecure_seeded_random.h"
#include "lib/crypto/tests/vector_hex.h"

namespace korvel::crypto {
namespace {

using testing::fromHex;

// RFC 8439 section 2.8.2.
class ChaCha20Poly1305Rfc8439 : public ::testing::Test {
 protected:
  const Bytes key = fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const Bytes nonce = fromHex("070000004041424344454647");
  const Bytes aad = fromHex("50515253c0c1c2c3c4c5c6c7");
  const std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would "
      "be it.";
  const Bytes sealed = fromHex(
      "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e060b"
      "2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d26586cec"
      "64b6116"
      "1ae10b594f09e26a7e902ecbd0600691");
  const ChaCha20Poly1305 cipher{key};
};

TEST_F(ChaCha20Poly1305Rfc8439, SealGivesThePublishedCiphertextAndTag) {
  EXPECT_EQ(hexEncode(cipher.seal(nonce, asBytes(plaintext), aad)), hexEncode(sealed));
}

TEST_F(ChaCha20Poly1305Rfc8439, OpenGivesThePlaintextBack) {
  const auto opened = cipher.open(nonce, sealed, aad);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(toString(*opened), plaintext);
}

struct Tamper {
  const char* name;
  // Changes one input of open(); all of them must make it answer nothing.
  std::function<void(Bytes& key, Bytes& nonce, Bytes& sealed, Bytes& aad)> apply;
};

TEST_F(ChaCha20Poly1305Rfc8439, AnyChangeMakesOpenAnswerNothing) {
  const Tamper tampers[] = {
      {"flipped tag bit", [](Bytes&, Bytes&, Bytes& s, Bytes&) { s.back() ^= 0x01; }},
      {"flipped ciphertext bit", [](Bytes&, Bytes&, Bytes& s, Bytes&) { s[0] ^= 0x80; }},
      {"wrong key", [](Bytes& k, Bytes&, Bytes&, Bytes&) { k[31] ^= 0x01; }},
      {"wrong nonce", [](Bytes&, Bytes& n, Bytes&, Bytes&) { n[0] ^= 0x01; }},
      {"changed associated data", [](Bytes&, Bytes&, Bytes&, Bytes& a) { a[0] ^= 0x01; }},
      {"missing associated data", [](Bytes&, Bytes&, Bytes&, Bytes& a) { a.clear(); }},
      {"truncated by one byte", [](Bytes&, Bytes&, Bytes& s, Bytes&) { s.pop_back(); }},
      {"one byte appended", [](Bytes&, Bytes&, Bytes& s, Bytes&) { s.push_back(0); }},
      {"shorter than a tag", [](Bytes&, Bytes&, Bytes& s, Bytes&) { s.resize(15); }},
      {"empty", [](Bytes&, Bytes&, Bytes& s, Bytes&) { s.clear(); }},
      {"11-byte nonce", [](Bytes&, Bytes& n, Bytes&, Bytes&) { n.pop_back(); }},
      {"24-byte nonce", [](Bytes&, Bytes& n, Bytes&, Bytes&) { n.resize(24); }},
  };
  for (const Tamper& tamper : tampers) {
    Bytes k = key, n = nonce, s = sealed, a = aad;
    tamper.apply(k, n, s, a);
    EXPECT_EQ(ChaCha20Poly1305(k).open(n, s, a), std::nullopt) << tamper.name;
  }
}

TEST(ChaCha20Poly1305, KeyAndNonceOfWrongSizeAreErrorsWhenSealing) {
  for (std::size_t size : {0, 16, 31, 33}) EXPECT_THROW(ChaCha20Poly1305(Bytes(size, 1)), CryptoError) << size;
  const ChaCha20Poly1305 cipher(Bytes(32, 1));
  for (std::size_t size : {0, 8, 11, 13, 24}) {
    EXPECT_THROW((void)cipher.seal(Bytes(size, 0), asBytes("x")), CryptoError) << size;
  }
}

TEST(ChaCha20Poly1305, NoncePrefixedBoxRoundTripsAndIsAsLongAsItsParts) {
  InsecureSeededRandom random(1);
  const ChaCha20Poly1305 cipher(random.bytes(32));
  for (std::size_t size : {0, 1, 63, 64, 65, 1000}) {
    const Bytes message = random.bytes(size);
    const Bytes box = cipher.sealWithRandomNonce(message, asBytes("label"), random);
    ASSERT_EQ(box.size(), ChaCha20Poly1305::kNonceSize + size + ChaCha20Poly1305::kTagSize);
    EXPECT_EQ(cipher.openWithNoncePrefix(box, asBytes("label")), message) << size;
    EXPECT_EQ(cipher.openWithNoncePrefix(box, asBytes("other")), std::nullopt) << size;
  }
  // Fewer than nonce plus tag cannot be a box.
  EXPECT_EQ(cipher.openWithNoncePrefix(Bytes(27, 0)), std::nullopt);
}

TEST(ChaCha20Poly1305, RandomNoncesDifferBetweenSeals) {
  const ChaCha20Poly1305 cipher(Bytes(32, 7));
  const Bytes first = cipher.sealWithRandomNonce(asBytes("same text"));
  const Bytes second = cipher.sealWithRandomNonce(asBytes("same text"));
  EXPECT_NE(first, second);
  EXPECT_EQ(cipher.openWithNoncePrefix(first), cipher.openWithNoncePrefix(second));
}

}  // namespace
}  // namespace korvel::crypto
