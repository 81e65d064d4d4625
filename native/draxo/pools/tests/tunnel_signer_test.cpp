#include "native/draxo/pools/tunnel_signer.h"

#include "lib/crypto/ed25519.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::core::pools {
namespace {

TEST(TunnelSignerTest, OnlyA32ByteSeedMakesASigner) {
  for (std::size_t size : {0u, 31u, 33u}) {
    const crypto::Bytes seed(size, 7);
    auto signer = newTunnelSigner(seed);
    ASSERT_FALSE(signer);
    EXPECT_EQ(signer.error().message(), "DRAXO local key unavailable");
  }
}

TEST(TunnelSignerTest, SignsUntilClosed) {
  const crypto::Bytes seed(32, 9);
  auto signer = newTunnelSigner(seed);
  ASSERT_TRUE(signer) << signer.error();
  EXPECT_EQ((*signer)->publicKey().type(), "ssh-ed25519");
  EXPECT_EQ((*signer)->algorithm(), "ssh-ed25519");
  const crypto::Bytes data{1, 2, 3};
  auto signature = (*signer)->sign(data);
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_FALSE(signature->empty());

  // The same seed makes the same key.
  auto again = newTunnelSigner(seed);
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)->publicKey().blob(), (*signer)->publicKey().blob());

  (*signer)->close();
  (*signer)->close();
  EXPECT_TRUE((*signer)->closed());
  auto refused = (*signer)->sign(data);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "DRAXO signer closed");
  auto refusedWith = (*signer)->signWith("ssh-ed25519", data);
  ASSERT_FALSE(refusedWith);
  EXPECT_EQ(refusedWith.error().message(), "DRAXO signer closed");
  EXPECT_TRUE((*again)->sign(data));
}

}  // namespace
}  // namespace korvel::core::pools
