/*
 * Tests the tunnel signer from creation to close: which seeds it takes, what key it derives, that
 * its signatures verify, and what is left once it is closed. An inspector reaches the private key
 * and the inner SSH signer, because the public methods refuse to sign after close and cannot show
 * whether the key bytes are gone. The last test runs signing threads against a close to check the
 * locking.
 */
#include "native/draxo/pools/tunnel_signer.h"

#include "lib/crypto/ed25519.h"
#include "lib/crypto/hex.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvel::core::pools {

// Reads what a signer holds, so the tests can see that closing leaves no key behind.
struct tunnelSignerInspector {
  // This is a view into the signer's own buffer, read without its lock. Use it while the signer is
  // alive and no other thread is closing it.
  static crypto::ByteView key(const tunnelSigner& s) { return s._key.view(); }
  // Goes past the signer's open check, so the answer shows the state of the inner signer itself.
  static runtime::Result<crypto::Bytes> innerSign(const tunnelSigner& s, crypto::ByteView data) {
    return s._signer->sign(data);
  }
};

namespace {

// Bad hex is recorded as a failure and comes back as empty bytes.
crypto::Bytes fromHex(std::string_view text) {
  auto bytes = crypto::hexDecode(text);
  EXPECT_TRUE(bytes.has_value()) << text;
  return bytes.value_or(crypto::Bytes{});
}

// The first key pair and signature (of the empty message) of RFC 8032 section 7.1.
constexpr std::string_view kRfcSeed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view kRfcPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view kRfcSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2465"
    "5141438e7a100b";

// A failed creation is recorded and comes back as null. ASSERT macros need a function that returns
// void, so stopping the test is left to the caller.
std::shared_ptr<tunnelSigner> makeSigner(crypto::ByteView seed) {
  auto made = newTunnelSigner(seed);
  EXPECT_TRUE(made) << made.error();
  return made ? *made : nullptr;
}

// The raw Ed25519 signature inside an SSH signature blob (string algorithm, string sig).
crypto::Bytes rawSignature(crypto::ByteView blob) {
  ssh::WireReader r(blob);
  EXPECT_EQ(r.text(), "ssh-ed25519");
  const crypto::ByteView sig = r.string();
  EXPECT_FALSE(r.finish("signature")) << r.finish("signature");
  return crypto::Bytes(sig.begin(), sig.end());
}

// One seed length and whether it should make a signer; the name becomes part of the test's name.
struct SeedCase {
  const char* name;
  std::size_t size;
  bool makes;
};

class TunnelSignerSeedTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(TunnelSignerSeedTest, OnlyA32ByteSeedMakesASigner) {
  const SeedCase& c = GetParam();
  // Three fill bytes show that the length decides, not the content: even an all-zero seed of 32
  // bytes makes a signer.
  for (std::uint8_t fill : {0x00, 0x07, 0xff}) {
    const crypto::Bytes seed(c.size, fill);
    auto signer = newTunnelSigner(seed);
    if (!c.makes) {
      ASSERT_FALSE(signer);
      EXPECT_EQ(signer.error().message(), "DRAXO local key unavailable");
      EXPECT_TRUE(runtime::is(signer.error(), ErrLocalKeyUnavailable()));
      // Goes on to the next fill byte; there is no signer to look at.
      continue;
    }
    ASSERT_TRUE(signer) << signer.error();
    EXPECT_EQ((*signer)->publicKey().type(), "ssh-ed25519");
    EXPECT_EQ((*signer)->algorithm(), "ssh-ed25519");
    EXPECT_FALSE((*signer)->closed());
  }
}

// 31 and 33 sit on either side of the one accepted length. 64 is the size of the full private key,
// which must not pass for a seed.
INSTANTIATE_TEST_SUITE_P(Seeds, TunnelSignerSeedTest,
                         ::testing::Values(SeedCase{"empty", 0, false}, SeedCase{"short", 31, false},
                                           SeedCase{"exact", 32, true}, SeedCase{"long", 33, false},
                                           SeedCase{"private_key_size", 64, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TunnelSignerTest, KeyIsTheSeedThenItsPublicKey) {
  const crypto::Bytes seed = fromHex(kRfcSeed);
  auto signer = makeSigner(seed);
  ASSERT_TRUE(signer);

  const crypto::ByteView key = tunnelSignerInspector::key(*signer);
  ASSERT_EQ(key.size(), 64u);
  EXPECT_EQ(crypto::hexEncode(key.first(32)), kRfcSeed);
  EXPECT_EQ(crypto::hexEncode(key.last(32)), kRfcPublic);
  // The published public key must match as well as the stored bytes, since the SSH signer derives
  // its own from the seed.
  EXPECT_EQ(signer->publicKey(), ssh::PublicKey::ed25519(fromHex(kRfcPublic)));

  // Ed25519 is deterministic: the SSH signature carries the known signature.
  auto signature = signer->sign({});
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(crypto::hexEncode(rawSignature(*signature)), kRfcSignature);
}

TEST(TunnelSignerTest, SignersOfOneSeedShareTheKeyAndSignaturesVerify) {
  const crypto::Bytes seed(32, 9);
  auto first = makeSigner(seed);
  auto second = makeSigner(seed);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->publicKey(), second->publicKey());
  // A seed that differs gives another key, so the equality above is not true of just any two
  // signers.
  EXPECT_NE(first->publicKey(), makeSigner(crypto::Bytes(32, 10))->publicKey());

  const crypto::Bytes data{'s', 'e', 's', 's', 'i', 'o', 'n', 0, 1, 2};
  for (const auto& signer : {first, second}) {
    auto signature = signer->sign(data);
    ASSERT_TRUE(signature) << signature.error();
    EXPECT_TRUE(first->publicKey().verify("ssh-ed25519", data, *signature));
    // Checks the bare signature with the crypto library too, so the result does not rest on the
    // SSH code alone.
    EXPECT_TRUE(crypto::ed25519Verify(crypto::ed25519PublicKeyFromSeed(seed), data, rawSignature(*signature)));
    auto with = signer->signWith("ssh-ed25519", data);
    ASSERT_TRUE(with) << with.error();
    // Verified with the other signer's public key: one seed means either key accepts both signers'
    // signatures.
    EXPECT_TRUE(second->publicKey().verify("ssh-ed25519", data, *with));
    // A signature over other data does not pass for this data.
    const crypto::Bytes other{'o', 't', 'h', 'e', 'r'};
    EXPECT_FALSE(first->publicKey().verify("ssh-ed25519", other, *signature));
  }
  // An open signer passes the algorithm name on, and the SSH library's own error comes back
  // unchanged.
  EXPECT_TRUE(ssh::isSsh(first->signWith("rsa-sha2-512", data).error(), ssh::SshErrorKind::unsupportedAlgorithm));
}

TEST(TunnelSignerTest, CloseWipesTheKeyAndRefusesSignatures) {
  const crypto::Bytes seed(32, 9);
  auto signer = makeSigner(seed);
  auto other = makeSigner(seed);
  ASSERT_TRUE(signer && other);
  // Copied before the close, to compare with what the signer answers afterwards.
  const ssh::PublicKey before = signer->publicKey();
  const crypto::Bytes data{1, 2, 3};

  signer->close();
  EXPECT_TRUE(signer->closed());
  const crypto::ByteView key = tunnelSignerInspector::key(*signer);
  // Closing zeroes the buffer in place and keeps its length. Without this check an emptied buffer
  // would pass the all-zero test below.
  ASSERT_EQ(key.size(), 64u);
  EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; }));
  // The SSH library's copy of the seed is gone too.
  auto inner = tunnelSignerInspector::innerSign(*signer, data);
  ASSERT_FALSE(inner);
  EXPECT_TRUE(ssh::isSsh(inner.error(), ssh::SshErrorKind::keyWiped));

  // Both ways to sign must refuse with the same error.
  for (bool with : {false, true}) {
    auto refused = with ? signer->signWith("ssh-ed25519", data) : signer->sign(data);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "DRAXO signer closed");
    EXPECT_TRUE(runtime::is(refused.error(), ErrSignerClosed()));
  }

  // A second close finds nothing to do; the public key stays readable.
  signer->close();
  EXPECT_TRUE(signer->closed());
  EXPECT_EQ(signer->publicKey(), before);
  // Another signer of the same seed is not touched.
  EXPECT_FALSE(other->closed());
  EXPECT_TRUE(other->sign(data));
}

// Carriers sign side by side while the tunnel ends: every answer is either a signature that
// verifies or "DRAXO signer closed", and once close has returned no signature comes out.
TEST(TunnelSignerTest, ConcurrentSignaturesAndClose) {
  // Each round uses a fresh signer with its own seed and closes it at a different point of the
  // signing.
  for (int round = 0; round < 20; ++round) {
    auto signer = makeSigner(crypto::Bytes(32, static_cast<std::uint8_t>(round)));
    ASSERT_TRUE(signer);
    const ssh::PublicKey pub = signer->publicKey();
    const crypto::Bytes data{'a', 'u', 't', 'h', static_cast<std::uint8_t>(round)};

    // Set once close has returned. The threads read it before they sign, so a signature counted in
    // afterClose was certainly begun after the close.
    std::atomic<bool> closeReturned{false};
    std::atomic<int> good{0};
    std::atomic<int> refused{0};
    std::atomic<int> wrong{0};
    std::atomic<int> afterClose{0};
    std::vector<std::thread> signers;
    for (int t = 0; t < 4; ++t) {
      signers.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
          // Must be read before sign is called: read afterwards, it could blame a signature that
          // was finished before the close.
          const bool closedBefore = closeReturned.load();
          auto signature = signer->sign(data);
          if (signature) {
            // A signature that does not verify counts as wrong and also as good below, so the
            // total still adds up.
            if (!pub.verify("ssh-ed25519", data, *signature)) ++wrong;
            if (closedBefore) ++afterClose;
            ++good;
          } else if (runtime::is(signature.error(), ErrSignerClosed())) {
            ++refused;
          } else {
            // Any error other than the closed one is wrong, such as the inner signer's wiped-key
            // error getting through.
            ++wrong;
          }
        }
      });
    }
    // Holds the close back until enough signatures are out: rounds 0, 5, 10 and 15 close at once,
    // round 4 waits for 80 of the 800. The wait ends because an open signer keeps signing.
    std::thread closer([&] {
      while (good.load() < 20 * (round % 5)) std::this_thread::yield();
      signer->close();
      closeReturned = true;
    });
    closer.join();
    for (auto& t : signers) t.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(afterClose.load(), 0);
    // Four threads with 200 attempts each make 800, so no attempt may go uncounted.
    EXPECT_EQ(good.load() + refused.load(), 800);
    // The key is read without a lock, which is fine here because every thread has been joined.
    const crypto::ByteView key = tunnelSignerInspector::key(*signer);
    EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

}  // namespace
}  // namespace korvel::core::pools
