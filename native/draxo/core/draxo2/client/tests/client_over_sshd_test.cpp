// The client against the real test node: OpenSSH's sshd runs "korvel-draxo2" for every
// carrier and relays each to the node's broker, which joins the carriers of one session.
// Settings as the product makes them: a profile signed by the test trust root, the test
// sshd's host key pinned, its client key as the device key; the carriers are DialSSH's.

#include "native/draxo/core/draxo2/client/client2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/runtime/tcp_dialer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/draxo2/carrier/dial_ssh.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_node/peer_ssh/peer_ssh_config.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/support/peer.h"

namespace korvel::core::draxo2 {
namespace {

using runtime::CancelToken;
using testing::draxo_node::DraxoNodePeer;
using testing::draxo_node::NodeSettings;
namespace signing = testing::draxo_signing;

asio::awaitable<preDial> sshDial(runtime::Runtime& rt, CancelToken ctx, draxo::SSHConfig cfg) {
  auto got = co_await DialSSH(rt, std::move(ctx), std::move(cfg));
  if (!got) co_return preDial{nullptr, "ssh", got.error()};
  co_return preDial{*got, "ssh", runtime::Error{}};
}

asio::awaitable<carrierRef> joinAnother(clientRef c) { co_return co_await Client::joinRole(c, 0, 1, ""); }

class ClientOverSshdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot, {}, true);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }
  void TearDown() override {
    if (client) (void)runtime::runBlocking(rt, client->Close());
  }

  runtime::Result<draxo::SSHConfig> profileConfig() {
    return peerSSHConfig(rt, *peer, root, time::SystemClock::instance().wallNow());
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 2}};
  signing::TestTrustRoot root = signing::TestTrustRoot::generate("draxo2-client-1");
  std::unique_ptr<DraxoNodePeer> peer;
  clientRef client;
};

TEST_F(ClientOverSshdTest, DialFoundsAnAuthorisedSessionThatACarrierJoins) {
  auto ssh = profileConfig();
  ASSERT_TRUE(ssh) << ssh.error();
  ClientConfig cfg;
  cfg.Carriers = 1;
  cfg.Limits = DefaultLimits();
  cfg.Limits.RoutingRevision = 7;
  cfg.Session.Session.RoutingRevision = 7;
  cfg.Dial = [this, base = *ssh](CancelToken ctx, int) { return sshDial(rt, std::move(ctx), base); };

  auto made = runtime::runBlocking(rt, Dial(rt, CancelToken::background(), cfg));
  ASSERT_TRUE(made) << made.error();
  client = *made;
  EXPECT_FALSE(client->Done().isDone());
  EXPECT_EQ(client->CarrierCount(), 1);
  EXPECT_TRUE(client->session()->authorized.token.isDone());

  // A second carrier joins the same session on the node, its settings matching.
  carrierRef joined = runtime::runBlocking(rt, joinAnother(client));
  ASSERT_TRUE(joined) << client->LastDialError();
  EXPECT_EQ(client->CarrierCount(), 2);
  EXPECT_FALSE(client->Done().isDone()) << client->Err();

  (void)runtime::runBlocking(rt, client->Close());
  EXPECT_TRUE(client->Done().isDone());
  client.reset();
}

}  // namespace
}  // namespace korvel::core::draxo2
