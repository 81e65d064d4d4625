// The family dialer dialling real carriers: OpenSSH's sshd runs "korvel-draxo2" as the test
// node. Settings as the product makes them (a profile signed by the test trust root, the
// test sshd's host key pinned, its client key as the device key); the carrier dial, as the
// host supplies one, reaches sshd for the IPv4 address and fails at once, without any
// traffic, for every other address, so the IPv6 family stands for a path that is down.

#include "native/draxo/core/draxo2/client/family_dialer.h"

#include "lib/runtime/tcp_dialer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/draxo2/carrier/ssh_carrier2.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_node/peer_ssh/peer_ssh_config.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::draxo2 {
namespace {

using runtime::CancelToken;
using runtime::Error;
using testing::draxo_node::DraxoNodePeer;
using testing::draxo_node::NodeSettings;
namespace signing = testing::draxo_signing;

using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

asio::awaitable<ConnResult> pathDown(std::string address) {
  co_return Error::make(runtime::ErrorKind::unreachable, "no route to " + address);
}

// The addresses the carrier dial was asked for, in order.
struct AskedAddresses {
  std::mutex mu;
  std::vector<std::string> list;

  void add(std::string address) {
    const std::lock_guard lock(mu);
    list.push_back(std::move(address));
  }
  std::vector<std::string> taken() {
    const std::lock_guard lock(mu);
    return std::exchange(list, {});
  }
};

class FamilyDialerOverSshdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }
  void TearDown() override {
    for (auto& carrier : carriers) carrier->close();
  }

  // The peer's settings, each carrier's dial recorded and every address but sshd's down.
  runtime::Result<draxo::SSHConfig> profileConfig() {
    auto cfg = peerSSHConfig(rt, *peer, root, time::SystemClock::instance().wallNow());
    if (!cfg) return cfg.error();
    auto dialer = std::make_shared<runtime::TcpDialer>(rt);
    cfg->DialContext = [dialer, asked = asked, target = peer->sshd().address()](CancelToken token, std::string,
                                                                                std::string address) {
      asked->add(address);
      if (address != target) return pathDown(std::move(address));
      return dialer->dial(std::move(token), target);
    };
    return cfg;
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 2}};
  signing::TestTrustRoot root = signing::TestTrustRoot::generate("draxo2-family-1");
  std::unique_ptr<DraxoNodePeer> peer;
  std::shared_ptr<AskedAddresses> asked = std::make_shared<AskedAddresses>();
  std::vector<std::shared_ptr<runtime::Conn>> carriers;
};

TEST_F(FamilyDialerOverSshdTest, ASlotMovesToTheFamilyWhoseCarrierComesUp) {
  auto cfg = profileConfig();
  ASSERT_TRUE(cfg) << cfg.error();
  const std::string port = std::to_string(peer->sshd().port());
  FamilyDialer families;
  families.Base = *cfg;
  // The dial replaces both of these: neither is ever asked for.
  families.Base.Address = "192.0.2.9:" + port;
  families.Base.AlternateAddress = "[2001:db8::9]:" + port;
  families.V4 = peer->sshd().address();
  families.V6 = "[2001:db8::7]:" + port;
  std::vector<std::string> told;
  families.OnReport = [&told](const std::string& family, const Error& err) {
    told.push_back(family + (err ? " failed" : " up"));
  };

  // Slot 1 prefers IPv6, whose path is down.
  preDial first = runtime::runBlocking(rt, families.Dial(rt, CancelToken(), 1));
  EXPECT_EQ(first.name, "v6");
  EXPECT_EQ(first.rwc, nullptr);
  ASSERT_TRUE(first.err);
  EXPECT_TRUE(runtime::is(first.err, runtime::ErrorKind::unreachable)) << first.err;
  EXPECT_EQ(asked->taken(), std::vector<std::string>{families.V6});
  families.Report(first.name, first.err);

  // Its next dial goes to IPv4 and reaches the node.
  preDial second = runtime::runBlocking(rt, families.Dial(rt, CancelToken(), 1));
  if (second.rwc) carriers.push_back(second.rwc);
  ASSERT_TRUE(second.err.ok()) << second.err;
  EXPECT_EQ(second.name, "v4");
  EXPECT_EQ(asked->taken(), std::vector<std::string>{families.V4});
  const auto* carrier = dynamic_cast<SSHCarrier*>(second.rwc.get());
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->Conn()->remoteAddress().toString(), peer->sshd().address());
  families.Report(second.name, second.err);

  EXPECT_EQ(told, (std::vector<std::string>{"v6 failed", "v4 up"}));
  EXPECT_EQ(families.Bad(), std::vector<std::string>{"v6"});
  EXPECT_EQ(families.Choose(1), "v4");
}

}  // namespace
}  // namespace korvel::core::draxo2
