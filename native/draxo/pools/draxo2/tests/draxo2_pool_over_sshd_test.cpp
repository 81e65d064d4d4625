// The protocol 2 pool against the real test node: OpenSSH's sshd runs "korvel-draxo2" for
// every carrier and hands it to the node's broker, which joins the carriers of a session.
// The pool is made as the tunnel start makes it: a carrier plan of the profile's endpoint,
// the profile signed by the test trust root, the standard limits; only the plan's dial
// takes every carrier to the loopback sshd. The node's settings file is rewritten between
// steps to make it refuse carriers or flows.

#include "native/draxo/pools/draxo2/draxo2_pool.h"

#include "lib/log/capture.h"
#include "lib/ssh/host_key.h"
#include "lib/runtime/conn_errors.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/draxo2/draxo2_pipelined.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/dial/ssh_pipelined_auth.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_node/peer_ssh/peer_ssh_config.h"
#include "testing/draxo_node/tests/node_test_support.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using testing::draxo_node::DraxoNodePeer;
using testing::draxo_node::NodeSettings;
using testing::draxo_node::TcpEchoServer;
using testing::draxo_node::UdpEchoServer;
namespace signing = testing::draxo_signing;

using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

// Sends `text` on the flow and reads one answer (a datagram, or what a stream has so far).
asio::awaitable<std::string> echoOnce(std::shared_ptr<runtime::Conn> conn, std::string text) {
  const runtime::IoResult wrote = co_await conn->write(std::as_bytes(std::span(text)));
  if (!wrote.ok()) co_return "write: " + wrote.error.message();
  std::string got(text.size(), '\0');
  std::size_t at = 0;
  while (at < got.size()) {
    const runtime::IoResult read = co_await conn->read(std::as_writable_bytes(std::span(got)).subspan(at));
    if (!read.ok() && read.bytes == 0) co_return "read: " + read.error.message();
    at += read.bytes;
  }
  co_return got;
}

// Bounded waits for states the pool shows no event of.
bool waitFor(const std::function<bool()>& until, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!until()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class Draxo2PoolOverSshdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::resetDraxo2PipelinedRefusedForTest();
    draxo::detail::resetPipelinedAuthRefusedForTest();
    if (!tcpEcho.ok() || !udpEcho.ok()) FAIL() << "no loopback echo servers";
    settings.resolver = "127.0.0.1:" + std::to_string(udpEcho.port());
    std::string whyNot;
    peer = DraxoNodePeer::start(settings, whyNot, {}, true);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }
  void TearDown() override {
    if (pool) pool->Close();
    pool.reset();
  }

  // The pool of the peer's profile; the test fails when it does not come up.
  bool makePool(bool pipelined = false) {
    const time::WallTime now = time::SystemClock::instance().wallNow();
    auto profile = testing::draxo_node::signedPeerProfile(*peer, root, now);
    auto base = testing::draxo_node::peerSSHConfig(rt, *peer, root, now);
    if (!profile || !base) {
      ADD_FAILURE() << (profile ? base.error() : profile.error());
      return false;
    }
    base->PipelinedAuth = pipelined;
    auto plan = newCarrierPlan({}, *base, pathFacts{false, true, "v6:"});
    auto made = runtime::runBlocking(rt, newDraxo2PoolWithLimits(rt, CancelToken::background(), plan, *profile,
                                                                 draxo2StandardLimits(**profile), false));
    if (!made) {
      ADD_FAILURE() << made.error();
      return false;
    }
    pool = *made;
    return true;
  }

  ConnResult dial(std::string network, std::string address) {
    return runtime::runBlocking(rt, pool->dial(CancelToken::background(), std::move(network), std::move(address)));
  }

  // A TCP flow to the echo server through the pool, and one exchange on it.
  std::string echoOverTcp(const std::string& text) {
    auto conn = dial("tcp", "127.0.0.1:" + std::to_string(tcpEcho.port()));
    if (!conn) return "dial: " + conn.error().message();
    std::string got = runtime::runBlocking(rt, echoOnce(*conn, text));
    (*conn)->close();
    return got;
  }

  bool rewrite(const NodeSettings& changed) {
    NodeSettings next = changed;
    next.resolver = settings.resolver;
    return peer->writeSettings(next);
  }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 2}};
  signing::TestTrustRoot root = signing::TestTrustRoot::generate("draxo2-pool-1");
  TcpEchoServer tcpEcho;
  UdpEchoServer udpEcho;
  NodeSettings settings;
  std::unique_ptr<DraxoNodePeer> peer;
  draxo2PoolRef pool;
};

TEST_F(Draxo2PoolOverSshdTest, ComesUpOnEightCarriersAndCarriesFlows) {
  if (!makePool(true)) return;
  EXPECT_GE(pool->Count(), 1u);
  EXPECT_TRUE(pool->Status().starts_with("DRAXO/2 ")) << pool->Status();
  EXPECT_TRUE(waitFor([&] { return pool->Count() == 8; }, 20s)) << pool->Status();
  EXPECT_TRUE(pool->Status().starts_with("DRAXO/2 8/8")) << pool->Status();
  ASSERT_TRUE(pool->Stats());
  EXPECT_GE(pool->Stats()->Carriers.size(), 8u);

  EXPECT_EQ(echoOverTcp("through the pool"), "through the pool");

  // The tunnel's resolver address reaches the node's DNS service (here an echo).
  auto dns = dial("udp", "10.203.0.1:53");
  ASSERT_TRUE(dns) << dns.error();
  EXPECT_EQ(runtime::runBlocking(rt, echoOnce(*dns, "a query")), "a query");
  (*dns)->close();

  // sshd took the pipelined authentication.
  EXPECT_FALSE(draxo2PipelinedRefused());
  EXPECT_FALSE(pool->Done().isDone());
  EXPECT_FALSE(pool->Err()) << pool->Err();
  EXPECT_EQ(pool->dialFailStreak(), 0u);
}

TEST_F(Draxo2PoolOverSshdTest, AFailedPipelinedHandshakeSwitchesPipeliningOff) {
  const time::WallTime now = time::SystemClock::instance().wallNow();
  auto profile = testing::draxo_node::signedPeerProfile(*peer, root, now);
  auto base = testing::draxo_node::peerSSHConfig(rt, *peer, root, now);
  ASSERT_TRUE(profile && base);
  // A host key that is not sshd's: every handshake fails.
  base->HostKey = ssh::generateEd25519Signer()->publicKey();

  base->PipelinedAuth = false;
  auto plain = runtime::runBlocking(rt, newDraxo2Pool(rt, CancelToken::background(),
                                                      newCarrierPlan({}, *base, pathFacts{false, true, "v6:"}),
                                                      *profile));
  ASSERT_FALSE(plain);
  EXPECT_FALSE(draxo2PipelinedRefused());

  base->PipelinedAuth = true;
  auto pipelining = runtime::runBlocking(rt, newDraxo2Pool(rt, CancelToken::background(),
                                                           newCarrierPlan({}, *base, pathFacts{false, true, "v6:"}),
                                                           *profile));
  ASSERT_FALSE(pipelining);
  EXPECT_TRUE(draxo2PipelinedRefused());
  // Protocol 1's own memory is its own.
  EXPECT_FALSE(draxo::PipelinedAuthRefused());
}

TEST_F(Draxo2PoolOverSshdTest, RedialsTheSessionAfterTheNodeLosesIt) {
  if (!makePool()) return;
  ASSERT_EQ(echoOverTcp("before"), "before");

  // The node knows the session no more: fresh carriers are refused with "unknown session",
  // which ends the session; redials are refused the same way until the node takes them.
  NodeSettings forgetting;
  forgetting.handshakeErrorCode = draxo2::CodeSessionUnknown.value();
  ASSERT_TRUE(rewrite(forgetting));
  // Proof from the other engine with two failures asks for fresh carriers (a rebind).
  pool->notePeerFallbackSuccess();
  ASSERT_TRUE(waitFor([&] { return pool->sessionsRebuilt() == 1; }, 20s)) << pool->Status();
  EXPECT_FALSE(pool->Done().isDone()) << pool->Err();

  ASSERT_TRUE(rewrite(NodeSettings{}));
  ASSERT_TRUE(waitFor([&] { return pool->Count() >= 1 && echoOverTcp("after") == "after"; }, 25s))
      << pool->Status();
  EXPECT_FALSE(pool->Done().isDone()) << pool->Err();
  EXPECT_NE(pool->Status().find(" sessions_rebuilt=1"), std::string::npos) << pool->Status();
  EXPECT_TRUE(pool->CanReconnect());
}

TEST_F(Draxo2PoolOverSshdTest, RebuildsTheSessionWhenFlowDialsKeepFailing) {
  // A session founded now refuses every open (a time-out reaching the destination), which
  // counts against the engine.
  NodeSettings refusing;
  refusing.refuseOpensCode = draxo::ConnectTimeout.value();
  ASSERT_TRUE(rewrite(refusing));
  if (!makePool()) return;
  log::ScopedLogCapture logs;
  for (int i = 0; i < 4; ++i) {
    auto conn = dial("tcp", "127.0.0.1:" + std::to_string(tcpEcho.port()));
    ASSERT_FALSE(conn);
    EXPECT_EQ(draxo::codeOf(conn.error()), draxo::ConnectTimeout) << conn.error();
  }
  // Four failures without other evidence: a rebind, the session kept.
  EXPECT_EQ(pool->dialFailStreak(), 4u);
  EXPECT_EQ(pool->sessionsRebuilt(), 0);

  // The other engine carried a flow meant for this one: with that proof four failures
  // rebuild the session at once, and the streak starts again.
  ASSERT_TRUE(rewrite(NodeSettings{}));
  pool->notePeerFallbackSuccess();
  EXPECT_EQ(pool->dialFailStreak(), 0u);
  bool logged = false;
  for (const std::string& line : logs.formatted()) {
    if (line.find("draxo2: rebuilding session after 4 consecutive dial failures (peer_ok=true)") !=
        std::string::npos) {
      logged = true;
    }
  }
  EXPECT_TRUE(logged);
  ASSERT_TRUE(waitFor([&] { return pool->sessionsRebuilt() == 1; }, 20s)) << pool->Status();
  ASSERT_TRUE(waitFor([&] { return pool->Count() >= 1 && echoOverTcp("rebuilt") == "rebuilt"; }, 25s))
      << pool->Status();
  EXPECT_FALSE(pool->Done().isDone()) << pool->Err();
}

struct endingCase {
  const char* name;
  NodeSettings node;
  bool reconnect;
  const runtime::Error* expected;  // the end's error, when it is a known one
};

class Draxo2PoolEndings : public Draxo2PoolOverSshdTest, public ::testing::WithParamInterface<endingCase> {};

TEST_P(Draxo2PoolEndings, EndTheSessionForGood) {
  if (!makePool()) return;
  ASSERT_TRUE(rewrite(GetParam().node));
  pool->notePeerFallbackSuccess();  // fresh carriers meet the refusal
  ASSERT_TRUE(waitFor([&] { return pool->Done().isDone(); }, 20s)) << pool->Status();
  EXPECT_EQ(pool->CanReconnect(), GetParam().reconnect) << pool->Err();
  EXPECT_EQ(pool->sessionsRebuilt(), 0);
  if (GetParam().expected) {
    EXPECT_TRUE(runtime::is(pool->Err(), *GetParam().expected)) << pool->Err();
  }
  EXPECT_EQ(isTerminal(pool->Err()), !GetParam().reconnect) << pool->Err();
}

NodeSettings withExitStatus(std::uint8_t status) {
  NodeSettings s;
  s.draxo2ExitStatus = status;
  return s;
}

NodeSettings withHandshakeError(draxo::Code code) {
  NodeSettings s;
  s.handshakeErrorCode = code.value();
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, Draxo2PoolEndings,
    ::testing::Values(endingCase{"NodeDropsProtocolTwo", withExitStatus(draxo2::kExitUnsupported), true,
                                 &draxo2::ErrUnsupported()},
                      endingCase{"AccessRevoked", withHandshakeError(draxo::AccessRevoked), false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Draxo2PoolOverSshdTest, CloseEndsThePoolAndItsSession) {
  if (!makePool()) return;
  const draxo2::Stats before = *pool->Stats();
  EXPECT_FALSE(before.Carriers.empty());
  pool->Close();
  EXPECT_TRUE(pool->Done().isDone());
  EXPECT_TRUE(runtime::is(pool->Err(), runtime::ErrorKind::closed)) << pool->Err();
  EXPECT_TRUE(pool->CanReconnect());
  // The session ends with its client; the supervisor redials nothing.
  EXPECT_EQ(pool->sessionsRebuilt(), 0);
  pool.reset();
}

TEST_F(Draxo2PoolOverSshdTest, AFirstDialTheNodeRefusesMakesNoPool) {
  ASSERT_TRUE(rewrite(withExitStatus(draxo2::kExitUnsupported)));
  const time::WallTime now = time::SystemClock::instance().wallNow();
  auto profile = testing::draxo_node::signedPeerProfile(*peer, root, now);
  auto base = testing::draxo_node::peerSSHConfig(rt, *peer, root, now);
  ASSERT_TRUE(profile && base);
  auto plan = newCarrierPlan({}, *base, pathFacts{false, true, "v6:"});
  auto made = runtime::runBlocking(
      rt, newDraxo2Pool(rt, CancelToken::background(), plan, *profile));
  ASSERT_FALSE(made);
  EXPECT_TRUE(runtime::is(made.error(), draxo2::ErrUnsupported())) << made.error();
}

}  // namespace
}  // namespace korvel::core::pools
