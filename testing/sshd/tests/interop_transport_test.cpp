// The transport of lib/ssh against OpenSSH's sshd: every cipher with every host key type,
// strict key exchange in force, the pin check, and a re-key in the middle of a transfer.

#include "testing/sshd/tests/interop_support.h"

#include "lib/ssh/host_key.h"
#include "lib/ssh/ssh_error.h"

#include <gtest/gtest.h>

namespace korvel::testing::sshd::interop {
namespace {

struct AlgorithmCase {
  std::string cipher;
  std::string hostKeyAlgorithm;
};

class AlgorithmInteropTest : public SshdTest, public ::testing::WithParamInterface<AlgorithmCase> {};

TEST_P(AlgorithmInteropTest, NegotiatesAndCarriesData) {
  const auto& param = GetParam();
  auto settings = peer->clientSettings(param.hostKeyAlgorithm);
  settings.algorithms.ciphers = {param.cipher};
  auto client = dialOk(settings);
  ASSERT_TRUE(client);

  const auto negotiated = client->transport()->algorithms();
  EXPECT_EQ(negotiated.cipherClientToServer, param.cipher);
  EXPECT_EQ(negotiated.cipherServerToClient, param.cipher);
  EXPECT_EQ(negotiated.hostKey, param.hostKeyAlgorithm);

  // Data both ways through the subsystem, more than one packet of it.
  const std::string data = payload(100 * 1024);
  auto outcome = run(client, ChannelKind::subsystem, "korvel-draxo", data);
  ASSERT_FALSE(outcome.openError) << outcome.openError;
  EXPECT_TRUE(outcome.output == data) << "echoed " << outcome.output.size() << " of " << data.size() << " bytes";

  // sshd agrees on what was negotiated.
  const std::string log = peer->log(0);
  EXPECT_NE(log.find("kex: algorithm: curve25519-sha256"), std::string::npos) << log;
  EXPECT_NE(log.find("kex: host key algorithm: " + param.hostKeyAlgorithm), std::string::npos);
  EXPECT_NE(log.find("kex: client->server cipher: " + param.cipher), std::string::npos);
  EXPECT_NE(log.find("kex: server->client cipher: " + param.cipher), std::string::npos);
}

std::vector<AlgorithmCase> allAlgorithmCases() {
  std::vector<AlgorithmCase> cases;
  for (const char* cipher : {"aes128-gcm@openssh.com", "aes256-gcm@openssh.com", "chacha20-poly1305@openssh.com"}) {
    for (const char* hostKey : {"ssh-ed25519", "rsa-sha2-512", "rsa-sha2-256", "ecdsa-sha2-nistp256"}) {
      cases.push_back({cipher, hostKey});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(CiphersAndHostKeys, AlgorithmInteropTest, ::testing::ValuesIn(allAlgorithmCases()),
                         [](const auto& info) {
                           std::string name = info.param.cipher.substr(0, info.param.cipher.find('@')) + "_" +
                                              info.param.hostKeyAlgorithm;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

using TransportInteropTest = SshdTest;

TEST_F(TransportInteropTest, StrictKeyExchangeIsInForce) {
  // Both sides announced it, and sshd saw our marker.
  auto client = dialOk(peer->clientSettings());
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->transport()->algorithms().strictKex);
  EXPECT_NE(peer->log(0).find("kex-strict-c-v00@openssh.com"), std::string::npos);
  client->abort();

  // An IGNORE between our KEXINIT and our key exchange message is harmless without strict
  // mode; in strict mode sshd must end the connection.
  auto conn = connect();
  ASSERT_TRUE(conn);
  auto watched = std::make_shared<WatchedConn>(conn);
  const std::vector<std::byte> ignore = {std::byte{2}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}};
  watched->injectAfter(20, plaintextPacket(ignore));
  auto dialled = dial(peer->clientSettings(), watched);
  EXPECT_FALSE(dialled.client);
  EXPECT_FALSE(runtime::is(dialled.error, runtime::ErrorKind::ioTimeout)) << dialled.error;
  ASSERT_TRUE(peer->waitExited(1, kHangGuard));
  EXPECT_NE(peer->log(1).find("strict KEX violation"), std::string::npos) << peer->log(1);
}

TEST_F(TransportInteropTest, WrongPinnedHostKeyIsRefusedBeforeAuthentication) {
  auto settings = peer->clientSettings();
  settings.pinnedHostKey = ssh::generateEd25519Signer()->publicKey();
  auto watched = std::make_shared<WatchedConn>(connect());
  auto dialled = dial(settings, watched);
  EXPECT_FALSE(dialled.client);
  EXPECT_TRUE(ssh::isSsh(dialled.error, ssh::SshErrorKind::hostKeyMismatch)) << dialled.error;
  // Refused inside the key exchange: no NEWKEYS, so nothing of authentication went out.
  EXPECT_FALSE(watched->clientSentNewKeys());
  EXPECT_EQ(watched->encryptedWrites(), 0u);
}

class RekeyInteropTest : public SshdTest {
 protected:
  SshdOptions peerOptions() const override { return SshdOptions{.rekeyLimit = "1M"}; }
};

TEST_F(RekeyInteropTest, LargeTransferSurvivesServerRekeys) {
  auto client = dialOk(peer->clientSettings());
  ASSERT_TRUE(client);
  const std::string data = payload(6 << 20, 7);
  auto outcome = run(client, ChannelKind::exec, "echo", data);
  ASSERT_FALSE(outcome.openError) << outcome.openError;
  EXPECT_TRUE(outcome.output == data) << "echoed " << outcome.output.size() << " of " << data.size() << " bytes";
  EXPECT_EQ(outcome.exitStatus, std::optional<std::uint32_t>(0));
  EXPECT_GT(client->transport()->keyExchanges(), 2u);
  EXPECT_GT(countOf(peer->log(0), "kex: algorithm: curve25519-sha256"), 2u);
}

}  // namespace
}  // namespace korvel::testing::sshd::interop
