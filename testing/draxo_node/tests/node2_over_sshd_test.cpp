// The protocol 2 node behind OpenSSH's sshd: two carriers dialled with DialSSH, each its
// own "korvel-draxo2" process, which hands its standard input and output to the broker;
// the broker joins them into one session, which is then authorised and answers probes on
// both, carries a flow, and cuts a carrier as its settings say. Settings as the product makes
// them: a profile signed by the test trust root naming the test sshd, its host key pinned
// and sshd's client key as the device key.

#include "lib/runtime/conn_io.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/draxo2/carrier/dial_ssh.h"
#include "native/draxo/core/draxo2/control/capabilities.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/control/session_info.h"
#include "native/draxo/core/draxo2/handshake/client_handshake.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_node/tests/node2_client.h"
#include "testing/draxo_node/tests/node_test_support.h"
#include "testing/draxo_node/peer_ssh/peer_ssh_config.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <set>
#include <string>

namespace korvel::testing::draxo_node {
namespace {

using runtime::CancelToken;
using runtime::Error;
using CarrierPtr = std::shared_ptr<draxo2::SSHCarrier>;
namespace signing = testing::draxo_signing;
namespace draxo = core::draxo;
using draxo2::frameType;

asio::awaitable<runtime::Result<draxo2::settings>> handshake(CarrierPtr carrier, draxo2::hello h) {
  co_return co_await draxo2::clientHandshake(*carrier, std::move(h));
}

asio::awaitable<Error> writeBytes(CarrierPtr carrier, crypto::Bytes bytes) {
  co_return co_await runtime::writeFull(*carrier, std::as_bytes(std::span(bytes)));
}

// The first frame of `type` on the carrier; others are passed over.
asio::awaitable<runtime::Result<draxo2::readFrameResult>> frameOf(CarrierPtr carrier, frameType type) {
  std::array<std::uint8_t, draxo2::headerSize> header{};
  for (;;) {
    auto got = co_await draxo2::readFrame(*carrier, header, true);
    if (!got || got->type == type) co_return got;
  }
}

crypto::Bytes ctrlChunk(std::uint32_t seq, draxo2::ctrlType t, const std::string& json) {
  draxo2::ctrlMsg m;
  m.t = t;
  m.payload.assign(json.begin(), json.end());
  crypto::Bytes message;
  draxo2::appendCtrl(message, m);
  crypto::Bytes frame;
  draxo2::append3(frame, frameType::fChunk, 0, seq, 1, message);
  return frame;
}

// Whether the process ends within `wait` (a process that is gone already has).
bool endsWithin(pid_t pid, std::chrono::milliseconds wait) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
  const int n = ::poll(&ready, 1, static_cast<int>(wait.count()));
  ::close(fd);
  return n == 1;
}

class Node2OverSshdTest : public ::testing::Test {
 protected:
  virtual bool withBroker() const { return true; }
  void SetUp() override {
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot, {}, withBroker());
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }
  void TearDown() override {
    for (auto& carrier : carriers) carrier->close();
  }

  runtime::Result<draxo::SSHConfig> profileConfig() {
    return peerSSHConfig(rt, *peer, root, time::SystemClock::instance().wallNow());
  }

  runtime::Result<CarrierPtr> dial() {
    auto cfg = profileConfig();
    if (!cfg) return cfg.error();
    auto got = runtime::runBlocking(rt, draxo2::DialSSH(rt, CancelToken::background(), *cfg));
    if (got) {
      carriers.push_back(*got);
      (*got)->setReadDeadline(rt.now() + kWait);
    }
    return got;
  }

  // One thread: the scripted client keeps its state on the runtime's one thread.
  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1}};
  signing::TestTrustRoot root = signing::TestTrustRoot::generate("draxo2-node-1");
  std::unique_ptr<DraxoNodePeer> peer;
  std::vector<CarrierPtr> carriers;
};

TEST_F(Node2OverSshdTest, TwoCarriersJoinOneSessionOnTheNode) {
  auto first = dial();
  ASSERT_TRUE(first) << first.error();
  auto second = dial();
  ASSERT_TRUE(second) << second.error();

  auto made = runtime::runBlocking(rt, handshake(*first, helloFor(0)));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->SessionState, "new");
  EXPECT_EQ(made->CarrierID, 1u);
  auto joined = runtime::runBlocking(rt, handshake(*second, helloFor(1)));
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_EQ(joined->SessionState, "joined");
  EXPECT_EQ(joined->CarrierID, 2u);

  // The announcement on the second carrier; the authorisation comes on one of the two.
  draxo2::Capabilities caps;
  caps.Features = made->Features.value_or(std::vector<std::string>{});
  caps.MaxChunk = made->MaxChunk;
  caps.MaxDatagram = made->MaxDatagram;
  caps.Carriers = 2;
  draxo2::SessionInfo info;
  info.RoutingRevision = 7;
  crypto::Bytes announce = ctrlChunk(0, draxo2::ctrlType::cCapabilities, caps.marshalJSON());
  const crypto::Bytes session = ctrlChunk(1, draxo2::ctrlType::cSession, info.marshalJSON());
  announce.insert(announce.end(), session.begin(), session.end());
  ASSERT_FALSE(runtime::runBlocking(rt, writeBytes(*second, announce)));
  // Both chunks are acknowledged on the carrier they came on.
  auto ack = runtime::runBlocking(rt, frameOf(*second, frameType::fAck2));
  ASSERT_TRUE(ack) << ack.error();

  // Probes are answered on each carrier.
  for (const CarrierPtr& carrier : carriers) {
    crypto::Bytes probe;
    const crypto::Bytes body(12, 0x42);
    draxo2::appendFrame(probe, frameType::fProbe, body);
    ASSERT_FALSE(runtime::runBlocking(rt, writeBytes(carrier, probe)));
    auto echo = runtime::runBlocking(rt, frameOf(carrier, frameType::fProbeAck));
    ASSERT_TRUE(echo) << echo.error();
    EXPECT_EQ(echo->body, body);
  }
}

// A TCP flow to a loopback echo listener, its chunks sent over both SSH carriers, whose
// descriptors the carriers' processes handed to the one that joined them.
TEST_F(Node2OverSshdTest, ATcpFlowRunsOverBothCarriers) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto first = dial();
  ASSERT_TRUE(first) << first.error();
  auto second = dial();
  ASSERT_TRUE(second) << second.error();
  Node2Client client(rt);
  ASSERT_TRUE(client.attach(*first, helloFor(0)));
  ASSERT_TRUE(client.attach(*second, helloFor(1)));
  ASSERT_FALSE(client.announce());
  core::draxo::Endpoint to;
  to.Host = "127.0.0.1";
  to.Port = echo.port();
  std::uint32_t flow = 0;
  auto opened = client.open(draxo2::ctrlType::cOpenTCP, to, &flow);
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->t, draxo2::ctrlType::cOpenOK);
  const crypto::Bytes data = pattern(500000, 11);
  ASSERT_FALSE(client.sendStream(flow, data, {0, 1}));
  auto back = client.receiveStream(flow, data.size());
  ASSERT_TRUE(back) << back.error();
  // Whole and in order: the node read the chunks off both carriers. Its answer follows the
  // carrier the client sent on last, so which carriers bring it back depends on timing.
  EXPECT_TRUE(*back == data);
}

// The node cuts the second carrier once it has read one probe on it. The broker holds the
// carrier's only descriptors, so the channel ends as it closes them, and the carrier's
// process ends on the broker's word; the flow then runs over the first carrier.
TEST_F(Node2OverSshdTest, ACutCarriersChannelAndProcessEndAndTheFlowGoesOnOverTheOther) {
  NodeSettings settings;
  settings.draxo2DropCarrier = CarrierFault{.carrier = 2, .afterBytes = draxo2::headerSize + 12};
  ASSERT_TRUE(peer->writeSettings(settings));
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto first = dial();
  ASSERT_TRUE(first) << first.error();
  Node2Client client(rt);
  ASSERT_TRUE(client.attach(*first, helloFor(0)));
  const std::set<pid_t> before = peer->draxo2CarrierProcesses();
  auto second = dial();
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(client.attach(*second, helloFor(1)));
  std::set<pid_t> cut = peer->draxo2CarrierProcesses();
  for (const pid_t pid : before) cut.erase(pid);
  ASSERT_EQ(cut.size(), 1U);
  ASSERT_FALSE(client.announce());

  // (The node may close the carrier before the write is seen to complete.)
  (void)client.send(1, frameType::fProbe, crypto::Bytes(12, 0x42));
  EXPECT_FALSE(client.carrierEnd(1));
  EXPECT_TRUE(endsWithin(*cut.begin(), kWait));

  core::draxo::Endpoint to;
  to.Host = "127.0.0.1";
  to.Port = echo.port();
  std::uint32_t flow = 0;
  auto opened = client.open(draxo2::ctrlType::cOpenTCP, to, &flow);
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->t, draxo2::ctrlType::cOpenOK);
  const crypto::Bytes data = pattern(300000, 5);
  ASSERT_FALSE(client.sendStream(flow, data, {0}));
  auto back = client.receiveStream(flow, data.size());
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(*back == data);
  EXPECT_EQ(client.in(flow).carriers, (std::set<std::size_t>{0}));
  EXPECT_EQ(peer->draxo2CarrierProcesses(), before);
}

class Node2WithoutBrokerTest : public Node2OverSshdTest {
 protected:
  bool withBroker() const override { return false; }
};

// Without a broker every carrier is served by its own process: the first makes a session,
// and a join finds none to join.
TEST_F(Node2WithoutBrokerTest, EachCarrierIsASessionOfItsOwn) {
  auto first = dial();
  ASSERT_TRUE(first) << first.error();
  auto second = dial();
  ASSERT_TRUE(second) << second.error();
  auto made = runtime::runBlocking(rt, handshake(*first, helloFor(0)));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->SessionState, "new");
  auto joined = runtime::runBlocking(rt, handshake(*second, helloFor(1)));
  ASSERT_FALSE(joined);
  auto refusal = draxo2::sessionErrorOf(joined.error());
  ASSERT_TRUE(refusal) << joined.error();
  EXPECT_EQ(refusal->Code, draxo2::CodeSessionUnknown);
}

}  // namespace
}  // namespace korvel::testing::draxo_node
