// Pipelined authentication of protocol 2 carriers: when the hook asks the SSH client for
// it, and how a failed handshake switches it off for the process.

#include "native/draxo/pools/draxo2/draxo2_pipelined.h"

#include "lib/crypto/random_source.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/signer.h"
#include "native/draxo/core/draxo2/carrier/dial_ssh.h"
#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/sshcarrier/dial/ssh_pipelined_auth.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

class PipelinedHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::resetDraxo2PipelinedRefusedForTest();
    draxo::detail::resetPipelinedAuthRefusedForTest();
    cfg.Signer = signer;
    cfg.PipelinedAuth = true;
  }
  void TearDown() override {
    detail::resetDraxo2PipelinedRefusedForTest();
    draxo::detail::resetPipelinedAuthRefusedForTest();
  }

  std::shared_ptr<ssh::Signer> signer = *ssh::KeySigner::make(ssh::generateEd25519Signer());
  draxo::SSHConfig cfg;
  ssh::ClientSettings settings;
};

TEST_F(PipelinedHookTest, IsTheTransportsHookOnceThePoolLibraryIsLoaded) {
  // The pool's file is linked into this binary; its initialiser has run before main.
  (void)&newDraxo2Pool;
  const draxo2::SSHConfigureHook hook = draxo2::ConfigureSSH();
  ASSERT_TRUE(static_cast<bool>(hook));
  EXPECT_TRUE(static_cast<bool>(hook(settings, cfg)));
  EXPECT_TRUE(settings.pipelinedAuth);
}

TEST_F(PipelinedHookTest, AsksForPipeliningWithTheDeviceKey) {
  const draxo2::SSHHandshakeOutcome outcome = draxo2PipelinedHook(settings, cfg);
  ASSERT_TRUE(static_cast<bool>(outcome));
  EXPECT_TRUE(settings.pipelinedAuth);
  EXPECT_EQ(settings.signer, signer);
  // A handshake that worked leaves pipelining on.
  outcome(runtime::Error{});
  EXPECT_FALSE(draxo2PipelinedRefused());
}

TEST_F(PipelinedHookTest, AnyFailedHandshakeSwitchesItOffForLater) {
  auto outcome = draxo2PipelinedHook(settings, cfg);
  ASSERT_TRUE(static_cast<bool>(outcome));
  outcome(runtime::Error::make(runtime::ErrorKind::deadlineExceeded, "handshake deadline"));
  EXPECT_TRUE(draxo2PipelinedRefused());

  ssh::ClientSettings later;
  EXPECT_FALSE(static_cast<bool>(draxo2PipelinedHook(later, cfg)));
  EXPECT_FALSE(later.pipelinedAuth);
}

TEST_F(PipelinedHookTest, LeavesTheSettingsAloneWhenNotAskedOrRefusedByProtocolOne) {
  draxo::SSHConfig plain = cfg;
  plain.PipelinedAuth = false;
  EXPECT_FALSE(static_cast<bool>(draxo2PipelinedHook(settings, plain)));
  EXPECT_FALSE(settings.pipelinedAuth);

  draxo::detail::setPipelinedAuthRefused();
  EXPECT_FALSE(static_cast<bool>(draxo2PipelinedHook(settings, cfg)));
  EXPECT_FALSE(settings.pipelinedAuth);
  EXPECT_FALSE(draxo2PipelinedRefused());
}

}  // namespace
}  // namespace korvel::core::pools
