/*
 * Runs endpointSSHConfig with an Ed25519, an ECDSA and an RSA host key and checks the settings it
 * builds: addresses, host key algorithms, the pinned key and the user. The hooks and switches left
 * to the caller must come back empty, and an endpoint without a host key must be refused.
 */
#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include "lib/crypto/random_source.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/signer.h"
#include "native/draxo/core/wire/code.h"

#include <gtest/gtest.h>

namespace korvel::core::draxo {
namespace {

TEST(SshConfigTest, AnEndpointGivesItsAddressesAndTheAlgorithmsOfItsHostKey) {
  auto signer = ssh::makeEd25519UserSigner(crypto::defaultRandomSource().secretBytes(32));
  ASSERT_TRUE(signer);
  const ssh::PublicKey ed25519 = ssh::generateEd25519Signer()->publicKey();
  const ssh::PublicKey ecdsa = ssh::generateEcdsaP256Signer()->publicKey();
  const ssh::PublicKey rsa = ssh::generateRsaSigner(2048)->publicKey();
  struct Case {
    std::string host;
    std::string ipv6;
    ssh::PublicKey key;
    std::string address;
    std::string alternate;
    std::vector<std::string> algorithms;
  };
  // An IPv6 literal as the host is bracketed before the port is added, and an empty IPv6 gives an
  // empty alternate, not a bare port. The RSA key maps to two signature algorithms, and the vector
  // comparison makes their order count, SHA-512 first.
  const Case cases[] = {
      {"198.51.100.7", "2001:db8::7", ed25519, "198.51.100.7:2222", "[2001:db8::7]:2222", {"ssh-ed25519"}},
      {"node.example", "", ecdsa, "node.example:2222", "", {"ecdsa-sha2-nistp256"}},
      {"2001:db8::9", "", rsa, "[2001:db8::9]:2222", "", {"rsa-sha2-512", "rsa-sha2-256"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto cfg = endpointSSHConfig(c.host, c.ipv6, 2222, "dev-1", c.key, *signer);
    ASSERT_TRUE(cfg) << cfg.error();
    EXPECT_EQ(cfg->Address, c.address);
    EXPECT_EQ(cfg->AlternateAddress, c.alternate);
    EXPECT_EQ(cfg->HostKeyAlgorithms, c.algorithms);
    EXPECT_EQ(cfg->HostKey, c.key);
    EXPECT_EQ(cfg->User, "dev-1");
    EXPECT_FALSE(cfg->DialContext);
    EXPECT_FALSE(cfg->PipelinedAuth);
    EXPECT_FALSE(cfg->Fallback);
  }
  auto missing = endpointSSHConfig("198.51.100.7", "", 22, "dev-1", ssh::PublicKey(), *signer);
  EXPECT_EQ(codeOf(missing.error()), PolicyDenied);
}

}  // namespace
}  // namespace korvel::core::draxo
