/*
 * Checks how public keys are encoded, parsed, fingerprinted and used to verify, with real signers
 * as the source of signatures. Three signers, built on first use and shared by the whole program,
 * serve most signing tests, which may pick one by its position. The round-trip test verifies with
 * a key parsed back from its own blob, so encoding and parsing are tested together with the
 * signature check. Malformed blobs are written field by field, and each must fail as badKey.
 */
#include "lib/ssh/public_key.h"

#include "lib/ssh/algorithms.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/test_bytes.h"
#include "lib/ssh/wire.h"

#include <gtest/gtest.h>

namespace korvel::ssh {
namespace {

using testing::sequenceBytes;

// Key generation is slow for RSA: one key of each type for the whole program.
const std::vector<std::shared_ptr<HostKeySigner>>& signers() {
  // The order is relied on: tests take index 0 for Ed25519, 1 for ECDSA and 2 for RSA. A new key
  // type belongs at the end.
  static const std::vector<std::shared_ptr<HostKeySigner>> keys = {generateEd25519Signer(), generateEcdsaP256Signer(),
                                                                  generateRsaSigner(2048)};
  return keys;
}

TEST(PublicKeyTest, Ed25519BlobAndFingerprintMatchTheReferenceEncoding) {
  // The key bytes are 0 to 31, not a generated key, so the text and the fingerprint can be
  // compared with fixed strings.
  const PublicKey key = PublicKey::ed25519(sequenceBytes(32));
  EXPECT_EQ(key.type(), "ssh-ed25519");
  EXPECT_EQ(key.authorizedKeyText("me@host"),
            "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f me@host");
  EXPECT_EQ(key.fingerprint(), "SHA256:ZkAslGjFiUHdGf/WUL8rQvkib4PTvQatUV0OUQSncCA");
  auto parsed = PublicKey::parse(key.blob());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, key);
}

TEST(PublicKeyTest, EverySignerSignsWhatItsPublicKeyVerifies) {
  const Bytes data = sequenceBytes(77);
  for (const auto& signer : signers()) {
    ASSERT_TRUE(signer);
    const PublicKey& key = signer->publicKey();
    auto reparsed = PublicKey::parse(key.blob());
    ASSERT_TRUE(reparsed) << key.type();
    for (const auto& algorithm : signatureAlgorithmsFor(key.type())) {
      auto signature = signer->sign(algorithm, data);
      ASSERT_TRUE(signature) << algorithm;
      EXPECT_TRUE(reparsed->verify(algorithm, data, *signature)) << algorithm;

      Bytes other = data;
      // Byte 3 of the sequence holds 3 and becomes 2: a single changed bit must be enough to fail.
      other[3] ^= 1;
      EXPECT_FALSE(reparsed->verify(algorithm, other, *signature)) << algorithm << ": other data";
      Bytes tampered = *signature;
      // The fifth byte from the end lies inside the signature value, behind the algorithm name and
      // the length fields. The framing stays intact, so the refusal has to come from the
      // cryptographic check.
      tampered[tampered.size() - 5] ^= 1;
      EXPECT_FALSE(reparsed->verify(algorithm, data, tampered)) << algorithm << ": tampered signature";
    }
  }
}

TEST(PublicKeyTest, VerifyRefusesAlgorithmMismatches) {
  const auto& rsa = signers()[2];
  const Bytes data = sequenceBytes(10);
  auto sha512 = rsa->sign(alg::kRsaSha2_512, data);
  ASSERT_TRUE(sha512);
  // A signature named rsa-sha2-512 is not accepted where rsa-sha2-256 was negotiated.
  EXPECT_FALSE(rsa->publicKey().verify(alg::kRsaSha2_256, data, *sha512));
  // SHA-1 "ssh-rsa" signatures are never accepted.
  EXPECT_FALSE(rsa->publicKey().verify("ssh-rsa", data, *sha512));
  // An Ed25519 signature does not verify for another key type.
  auto ed = signers()[0]->sign(alg::kSshEd25519, data);
  ASSERT_TRUE(ed);
  EXPECT_FALSE(signers()[1]->publicKey().verify(alg::kSshEd25519, data, *ed));
  EXPECT_TRUE(isSsh(signers()[0]->sign(alg::kRsaSha2_256, data).error(), SshErrorKind::unsupportedAlgorithm));
}

TEST(PublicKeyTest, AWipedSignerRefuses) {
  // A signer of its own: wiping one from signers() would break the tests that use the shared keys
  // afterwards.
  auto signer = makeEd25519Signer(sequenceBytes(32));
  ASSERT_TRUE(signer->sign(alg::kSshEd25519, sequenceBytes(4)));
  signer->wipe();
  EXPECT_TRUE(isSsh(signer->sign(alg::kSshEd25519, sequenceBytes(4)).error(), SshErrorKind::keyWiped));
  EXPECT_FALSE(signer->publicKey().empty());  // the public half stays for logs
}

// Lets a case write its fields one by one, so that it can shorten, add or contradict a field,
// which a valid key's own blob() would not do.
Bytes blobOf(const std::function<void(WireWriter&)>& write) {
  WireWriter w;
  write(w);
  return w.take();
}

TEST(PublicKeyTest, ParseRefusesMalformedBlobs) {
  // 256 bytes of 0xc3 make an odd number of exactly 2048 bits, since the top and bottom bits of
  // 0xc3 are set; 128 bytes make 1024 bits. In the RSA cases below, exponent bytes 1, 0, 1 are
  // 65537 and 1, 0, 0 are 65536, so one case differs by its modulus size and the other by its even
  // exponent.
  const Bytes rsaN(256, 0xc3);
  const Bytes smallN(128, 0xc3);
  const struct {
    const char* name;
    Bytes blob;
  } cases[] = {
      {"empty", {}},
      {"unknown type", blobOf([](WireWriter& w) { w.string("ssh-dss").string("x"); })},
      {"ed25519 short key", blobOf([](WireWriter& w) { w.string("ssh-ed25519").string(Bytes(31)); })},
      {"ed25519 trailing bytes",
       blobOf([](WireWriter& w) { w.string("ssh-ed25519").string(Bytes(32)).byte(0); })},
      {"rsa small modulus", blobOf([&](WireWriter& w) { w.string("ssh-rsa").mpint(Bytes{1, 0, 1}).mpint(smallN); })},
      {"rsa even exponent", blobOf([&](WireWriter& w) { w.string("ssh-rsa").mpint(Bytes{1, 0, 0}).mpint(rsaN); })},
      {"ecdsa wrong curve",
       blobOf([](WireWriter& w) { w.string("ecdsa-sha2-nistp256").string("nistp384").string(Bytes(65, 4)); })},
      {"ecdsa point off the curve", blobOf([](WireWriter& w) {
         // The form is right, a leading 4 for an uncompressed point and 1 + 32 + 32 = 65 bytes, so
         // only checking the coordinates against the curve equation can refuse it.
         Bytes point(65, 0x11);
         point[0] = 4;
         w.string("ecdsa-sha2-nistp256").string("nistp256").string(point);
       })},
  };
  for (const auto& c : cases) {
    auto key = PublicKey::parse(c.blob);
    EXPECT_FALSE(key) << c.name;
    EXPECT_TRUE(isSsh(key.error(), SshErrorKind::badKey)) << c.name;
  }
}

}  // namespace
}  // namespace korvel::ssh
