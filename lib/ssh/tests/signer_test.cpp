/*
 * Tests user signers made from a seed or from an existing host key signer: what they sign, what
 * they refuse and how they behave once wiped. Seeds of one repeated byte make the keys repeatable.
 * Refusals are checked by error kind, so a failure for another reason does not pass. One test
 * races signing threads against a wipe and sorts each outcome into one of three counters.
 */
#include "lib/ssh/signer.h"

#include "lib/crypto/random_source.h"
#include "lib/ssh/ssh_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace korvel::ssh {
namespace {

// Equal fills give equal seeds; a size other than the default 32 gives a seed meant to be refused,
// and size 0 an empty one.
crypto::SecretBytes seedOf(std::uint8_t fill, std::size_t size = 32) {
  crypto::SecretBytes seed(size);
  for (auto& b : seed.mutableView()) b = fill;
  return seed;
}

TEST(Ed25519UserSignerTest, SignsVerifiablyAndTheSameSeedGivesTheSameKey) {
  auto a = makeEd25519UserSigner(seedOf(7));
  auto b = makeEd25519UserSigner(seedOf(7));
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)->publicKey(), (*b)->publicKey());
  EXPECT_EQ((*a)->publicKey().type(), "ssh-ed25519");
  EXPECT_EQ((*a)->algorithm(), "ssh-ed25519");
  const Bytes data = crypto::toBytes("session id and request");
  auto signature = (*a)->sign(data);
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_TRUE((*a)->publicKey().verify("ssh-ed25519", data, *signature));
  EXPECT_FALSE((*a)->publicKey().verify("ssh-ed25519", crypto::toBytes("other data"), *signature));
}

TEST(Ed25519UserSignerTest, SeedsOfTheWrongLengthAreRefused) {
  // Covers an empty seed, one byte too few, one too many and twice the length, so neither padding
  // nor cutting to 32 bytes would pass.
  for (std::size_t size : {0u, 31u, 33u, 64u}) {
    auto signer = makeEd25519UserSigner(seedOf(1, size));
    EXPECT_TRUE(isSsh(signer.error(), SshErrorKind::badKey)) << size;
  }
}

TEST(Ed25519UserSignerTest, RefusesAfterWipe) {
  auto signer = makeEd25519UserSigner(seedOf(3));
  ASSERT_TRUE(signer);
  (*signer)->wipe();
  auto signature = (*signer)->sign(crypto::toBytes("data"));
  EXPECT_TRUE(isSsh(signature.error(), SshErrorKind::keyWiped)) << signature.error();
  (*signer)->wipe();  // a second wipe finds nothing to do
}

// Many carriers sign with one device key while the tunnel ends: every signature is either
// valid or refused, never made with a half-wiped key.
TEST(Ed25519UserSignerTest, SignsFromManyThreadsWhileWiped) {
  auto made = makeEd25519UserSigner(seedOf(9));
  ASSERT_TRUE(made);
  auto signer = *made;
  const Bytes data = crypto::toBytes("concurrent");
  std::atomic<int> valid{0};
  std::atomic<int> refused{0};
  std::atomic<int> broken{0};
  std::vector<std::thread> threads;
  // 8 threads times 50 calls give 400 outcomes, each counted once: a signature that does not
  // verify, or an error other than keyWiped, counts as broken.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        auto signature = signer->sign(data);
        if (signature) {
          (signer->publicKey().verify("ssh-ed25519", data, *signature) ? valid : broken)++;
        } else {
          (isSsh(signature.error(), SshErrorKind::keyWiped) ? refused : broken)++;
        }
      }
    });
  }
  while (valid.load() == 0) std::this_thread::yield();
  // The wait above lets at least one signature succeed first, so the valid count cannot be 0
  // through scheduling alone.
  signer->wipe();
  // The threads use the locals by reference, and the totals are final only after the joins.
  for (auto& t : threads) t.join();
  EXPECT_EQ(broken.load(), 0);
  EXPECT_GT(valid.load(), 0);
  // The refused count has no check of its own, as the threads may finish before the wipe; this
  // call is certain to come after it.
  EXPECT_FALSE(signer->sign(data));
}

TEST(KeySignerTest, RefusesAnAlgorithmTheKeyDoesNotSignWith) {
  auto signer = KeySigner::make(generateEd25519Signer(), "rsa-sha2-512");
  EXPECT_TRUE(isSsh(signer.error(), SshErrorKind::unsupportedAlgorithm)) << signer.error();
  auto rsa = KeySigner::make(generateRsaSigner());
  ASSERT_TRUE(rsa) << rsa.error();
  EXPECT_EQ((*rsa)->algorithm(), "rsa-sha2-512") << "the strongest algorithm by default";
}

}  // namespace
}  // namespace korvel::ssh
