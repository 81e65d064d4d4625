// The probe of an out family end to end: SSH sessions to the test sshd and node, over a
// network where the endpoint's two addresses lead to the loopback sshd when they work.

#include "native/draxo/pools/plan/family_probe_dial.h"

#include "lib/runtime/conn_address.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/pools/plan/carrier_plan.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace korvel::core::pools {
namespace {

using testing::draxo_node::DraxoNodePeer;
using testing::draxo_node::NodeSettings;

const std::string kPrimary = "198.51.100.4:22";
const std::string kAlternate = "[2001:db8::4]:22";

// The path: the primary always reaches the sshd; the alternate only while `alternateWorks`.
struct testPath {
  std::uint16_t sshdPort = 0;
  std::atomic<bool> alternateWorks{false};
  std::atomic<int> alternateDials{0};
};

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> pathDial(std::shared_ptr<runtime::TcpDialer> tcp,
                                                                           std::shared_ptr<testPath> path,
                                                                           runtime::CancelToken token,
                                                                           std::string address) {
  if (address == kAlternate) {
    path->alternateDials.fetch_add(1);
    if (!path->alternateWorks.load())
      co_return runtime::Error::make(runtime::ErrorKind::unreachable, "dial tcp: network is unreachable");
  } else if (address != kPrimary) {
    co_return runtime::Error::make(runtime::ErrorKind::refused, "dial tcp: connection refused");
  }
  std::string sshd = "127.0.0.1:" + std::to_string(path->sshdPort);
  auto dialling = tcp->dial(std::move(token), std::move(sshd));
  co_return co_await std::move(dialling);
}

class FamilyProbeDialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
    path->sshdPort = peer->sshd().port();
  }

  draxo::SSHConfig base() {
    draxo::SSHConfig cfg;
    cfg.Address = kPrimary;
    cfg.AlternateAddress = kAlternate;
    cfg.User = peer->sshd().user();
    cfg.Signer = peer->sshd().clientSigner();
    cfg.HostKey = peer->sshd().hostKey("ssh-ed25519");
    auto tcp = std::make_shared<runtime::TcpDialer>(rt);
    cfg.DialContext = [tcp, path = path](runtime::CancelToken token, std::string, std::string address) {
      return pathDial(tcp, path, std::move(token), std::move(address));
    };
    return cfg;
  }

  runtime::Runtime rt{time::SystemClock::instance()};
  std::shared_ptr<testPath> path = std::make_shared<testPath>();
  std::unique_ptr<DraxoNodePeer> peer;
  familyCacheMap cache;
};

TEST_F(FamilyProbeDialTest, AProbeThatGetsThroughBringsTheFamilyBack) {
  const pathFacts facts{true, true, "v6:2001:db8:1:2::"};
  auto plan = newCarrierPlan({}, base(), facts, planHealthDeps{nullptr, &cache});
  ASSERT_TRUE(plan->health());
  plan->health()->record(kPrimary, {});
  plan->health()->record(kAlternate, runtime::Error::make(runtime::ErrorKind::unreachable));
  ASSERT_EQ(plan->health()->usable(), (familyUsable{true, false}));

  familyProbeFunc probe = familyProbeDial(rt, plan->base(), plan->health());
  runtime::Error first = runtime::runBlocking(rt, probe(runtime::CancelToken(), kAlternate));
  EXPECT_TRUE(first) << "the alternate is still unreachable";
  EXPECT_EQ(plan->health()->usable(), (familyUsable{true, false}));
  EXPECT_EQ(path->alternateDials.load(), 1) << "a probe dials the out address alone";

  path->alternateWorks.store(true);
  runtime::Error second = runtime::runBlocking(rt, probe(runtime::CancelToken(), kAlternate));
  EXPECT_FALSE(second) << second;
  EXPECT_EQ(plan->health()->usable(), (familyUsable{true, true}));
  EXPECT_FALSE(cache.get(plan->health()->cacheKey(), time::SystemClock::instance().now()));
  EXPECT_EQ(plan->describeFamily(), "dual");
}

}  // namespace
}  // namespace korvel::core::pools
