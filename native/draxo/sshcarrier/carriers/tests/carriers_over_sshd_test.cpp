// The carriers of a start end to end: a profile signed by the test trust root naming the
// test sshd, the device key as the tunnel signer, the port-fallback dial over a network
// where only the profile's port answers, and flows through the test node to a loopback
// echo destination.

#include "native/draxo/sshcarrier/carriers/build_carriers.h"

#include "lib/crypto/hex.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_address.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"
#include "native/draxo/pools/draxo2/draxo2_failures.h"
#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/pools/draxo2/draxo2_probe.h"
#include "native/draxo/pools/hybrid/hybrid_pool.h"
#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/pools/policy/hybrid_policy.h"
#include "native/draxo/pools/policy/journaled_classifier.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/pools/tunnel_signer.h"
#include "native/draxo/sshcarrier/ports/carrier_dial.h"
#include "native/draxo/sshcarrier/ports/host_port_state.h"
#include "native/draxo/sshcarrier/ports/port_lists.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/support/peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvel::core::carriers {
namespace {

using namespace std::chrono_literals;
using testing::draxo_node::DraxoNodePeer;
using testing::draxo_node::NodeSettings;
using testing::draxo_node::TimedFault;

// Echoes every TCP connection on a loopback port until destroyed.
class EchoServer {
 public:
  EchoServer() {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(_fd, 16) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    _port = ntohs(addr.sin_port);
    _worker = std::thread([this] {
      for (;;) {
        const int client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::thread([client] {
          char buffer[4096];
          for (;;) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0 || ::write(client, buffer, static_cast<std::size_t>(n)) != n) break;
          }
          ::close(client);
        }).detach();
      }
    });
  }
  ~EchoServer() {
    if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
    if (_worker.joinable()) _worker.join();
    if (_fd >= 0) ::close(_fd);
  }
  std::uint16_t port() const { return _port; }

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
  std::thread _worker;
};

// Echoes every UDP datagram on a loopback port until destroyed.
class UdpEchoServer {
 public:
  UdpEchoServer() {
    _fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    _port = ntohs(addr.sin_port);
    timeval tick{0, 100 * 1000};
    ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    _worker = std::thread([this] {
      char buffer[2048];
      while (!_stopping) {
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n > 0) ::sendto(_fd, buffer, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
      }
    });
  }
  ~UdpEchoServer() {
    _stopping = true;
    if (_worker.joinable()) _worker.join();
    if (_fd >= 0) ::close(_fd);
  }
  std::uint16_t port() const { return _port; }

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
  std::atomic<bool> _stopping{false};
  std::thread _worker;
};

// One datagram there and back through a UDP flow of the pool.
asio::awaitable<std::string> datagramOnce(std::shared_ptr<pools::CarrierPool> carriers, std::string address) {
  auto dialled = co_await carriers->dial(runtime::CancelToken::background(), "udp", address);
  if (!dialled) co_return "open failed: " + dialled.error().message();
  auto* datagrams = (*dialled)->as<runtime::DatagramReader>();
  if (datagrams == nullptr) co_return "a UDP flow is no datagram connection";
  const std::string text = "one datagram";
  const auto wrote = co_await (*dialled)->write(std::as_bytes(std::span(text.data(), text.size())));
  if (!wrote.ok()) co_return "write failed: " + wrote.error.message();
  auto got = co_await datagrams->readDatagram();
  (*dialled)->close();
  if (!got) co_return "read failed: " + got.error().message();
  const std::string back(reinterpret_cast<const char*>(got->data()), got->size());
  co_return back == text ? std::string() : "echo differs: " + back;
}

// Accepts TCP connections on a loopback port and never says a word: a port that a network
// lets through to something that is no SSH server.
class SilentServer {
 public:
  SilentServer() {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(_fd, 16) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    _port = ntohs(addr.sin_port);
  }
  ~SilentServer() {
    if (_fd >= 0) ::close(_fd);
  }
  std::uint16_t port() const { return _port; }

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
};

// One ICMPv4 echo request through an ICMP flow of the pool; empty when the reply came.
asio::awaitable<std::string> pingOnce(std::shared_ptr<pools::CarrierPool> carriers, std::string peer) {
  auto dialled = co_await carriers->DialICMP(runtime::CancelToken::background(), peer);
  if (!dialled) co_return "open failed: " + dialled.error().message();
  std::vector<std::uint8_t> request{8, 0, 0, 0, 0x12, 0x34, 0, 1, 'p', 'i', 'n', 'g'};
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < request.size(); i += 2) sum += (request[i] << 8) | request[i + 1];
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  request[2] = static_cast<std::uint8_t>(~sum >> 8);
  request[3] = static_cast<std::uint8_t>(~sum);
  const auto wrote = co_await (*dialled)->write(std::as_bytes(std::span(request)));
  if (!wrote.ok()) co_return "write failed: " + wrote.error.message();
  auto* datagrams = (*dialled)->as<runtime::DatagramReader>();
  if (datagrams == nullptr) co_return "an ICMP flow is no datagram connection";
  auto got = co_await datagrams->readDatagram();
  (*dialled)->close();
  if (!got) co_return "read failed: " + got.error().message();
  if (got->size() != request.size() || static_cast<std::uint8_t>((*got)[0]) != 0) co_return "no echo reply";
  co_return std::string();
}

// A loopback port that nothing listens on.
std::uint16_t closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

asio::awaitable<std::string> echoOnce(std::shared_ptr<pools::CarrierPool> carriers, std::string address) {
  auto dialled = co_await carriers->dial(runtime::CancelToken::background(), "tcp", address);
  if (!dialled) co_return "open failed: " + dialled.error().message();
  const std::string text = "carried through the pool";
  const auto wrote = co_await (*dialled)->write(std::as_bytes(std::span(text.data(), text.size())));
  if (!wrote.ok()) co_return "write failed: " + wrote.error.message();
  std::string back;
  std::vector<std::byte> buffer(256);
  while (back.size() < text.size()) {
    const auto got = co_await (*dialled)->read(buffer);
    if (!got.ok()) co_return "read failed: " + got.error.message();
    back.append(reinterpret_cast<const char*>(buffer.data()), got.bytes);
  }
  (*dialled)->close();
  co_return back == text ? std::string() : "echo differs: " + back;
}

// Writes, half-closes the flow as a relay does (HalfCloser) and reads to the end: the echo
// destination sees the end of stream only when the half-close crossed the node, after every
// byte, and then ends its side.
asio::awaitable<std::string> echoToEnd(std::shared_ptr<pools::CarrierPool> carriers, std::string address) {
  auto dialled = co_await carriers->dial(runtime::CancelToken::background(), "tcp", address);
  if (!dialled) co_return "open failed: " + dialled.error().message();
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i) + ",";
  const auto wrote = co_await (*dialled)->write(std::as_bytes(std::span(text.data(), text.size())));
  if (!wrote.ok()) co_return "write failed: " + wrote.error.message();
  auto* closer = (*dialled)->as<runtime::HalfCloser>();
  if (closer == nullptr) co_return "the flow does not half-close";
  if (auto failed = closer->closeWrite()) co_return "half-close failed: " + failed.message();
  std::string back;
  std::vector<std::byte> buffer(4096);
  for (;;) {
    const auto got = co_await (*dialled)->read(buffer);
    back.append(reinterpret_cast<const char*>(buffer.data()), got.bytes);
    if (runtime::is(got.error, runtime::ErrorKind::endOfStream)) break;
    if (!got.ok()) co_return "read failed after " + std::to_string(back.size()) + " bytes: " + got.error.message();
  }
  (*dialled)->close();
  co_return back == text ? std::string() : "echo differs after " + std::to_string(back.size()) + " bytes";
}

class CarriersOverSshdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
    ports::SetCarrierFallbackPorts("");
    pools::resetDraxo2FailuresForTest();
  }
  // A node whose one broker keeps protocol 2 sessions across carriers, as a real node does.
  void restartWithBroker() {
    peer.reset();
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot, {}, true);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }
  void TearDown() override {
    if (carriers) carriers->Close();
    tunnel.cancel();
    if (signer) signer->close();
  }

  // The device key from the seed the test sshd's authorized key was made from.
  std::shared_ptr<pools::tunnelSigner> deviceSigner() {
    std::ifstream file(peer->sshd().clientSeedFile());
    std::stringstream text;
    text << file.rdbuf();
    std::string hex = text.str();
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' ')) hex.pop_back();
    auto seed = crypto::hexDecode(hex);
    EXPECT_TRUE(seed.has_value());
    if (!seed) return nullptr;
    auto made = pools::newTunnelSigner(*seed);
    EXPECT_TRUE(made) << made.error();
    return made ? *made : nullptr;
  }

  std::shared_ptr<const draxo::Profile> signedProfile() {
    const time::WallTime now = clock.wallNow();
    draxo::Profile profile = testing::draxo_signing::sampleProfile(now);
    profile.Endpoint.Host = nodeHost;
    profile.Endpoint.Port = peer->sshd().port();
    profile.Endpoint.HostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText();
    if (secondEndpoint) {
      draxo::ProfileEndpoint extra = profile.Endpoint;
      extra.Host = "192.0.2.11";
      profile.Endpoints.push_back(extra);
    }
    profile.Credential.PublicKey = peer->sshd().clientSigner()->publicKey().authorizedKeyText();
    const std::string envelope = testing::draxo_signing::signProfile(root, profile).marshalJSON();
    auto verified = draxo::VerifyProfile(crypto::asBytes(envelope), root.trust(), now);
    EXPECT_TRUE(verified) << verified.error();
    return verified ? *verified : nullptr;
  }

  // The start's SSH settings: the profile's node host is a documentation address, so the
  // network under the port-fallback dial takes it to the loopback sshd, and only the port
  // `open` answers (every other candidate port is refused, as a filtering network would).
  CarrierStart startFor(std::uint16_t open) {
    CarrierStart start;
    start.rt = &rt;
    start.tunnelCtx = tunnel.token;
    start.profile = signedProfile();
    signer = deviceSigner();
    if (!start.profile || !signer) return start;
    auto configs = draxo::SSHConfigs(start.profile, signer, clock.wallNow());
    EXPECT_TRUE(configs) << configs.error();
    if (!configs) return start;
    auto tcp = std::make_shared<runtime::TcpDialer>(rt);
    draxo::SSHDialFunc network = [tcp, open, dead = deadHost, extra = extraRoutes, asked = dialled](runtime::CancelToken token, std::string,
                                                                                std::string address) {
      const auto split = runtime::splitHostPort(address);
      asked->fetch_add(1);
      std::string target;
      if (split && split->host != dead) {
        if (split->port == std::to_string(open)) target = split->port;
        if (auto routed = extra.find(split->port); routed != extra.end()) target = std::to_string(routed->second);
      }
      return [](std::shared_ptr<runtime::TcpDialer> tcp, runtime::CancelToken token,
                std::string target) -> asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> {
        if (target.empty()) co_return runtime::Error::make(runtime::ErrorKind::refused, "dial tcp: connection refused");
        co_return co_await tcp->dial(token, "127.0.0.1:" + target);
      }(tcp, std::move(token), target);
    };
    auto carrierDial = ports::carrierDialWithFallbackCtx(rt, network, tunnel.token);
    for (auto& cfg : *configs) {
      cfg.User = peer->sshd().user();
      cfg.DialContext = carrierDial;
    }
    start.configs = std::move(*configs);
    return start;
  }

  runtime::Result<std::shared_ptr<tunnelCarriers>> build(CarrierStart start) {
    return runtime::runBlocking(rt, buildCarriers(std::move(start)));
  }

  static bool eventually(const std::function<bool()>& until, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!until()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  time::Clock& clock = time::SystemClock::instance();
  runtime::Runtime rt{clock, runtime::Runtime::Options{.threads = 4}};
  runtime::WithCancel tunnel = runtime::CancelToken::background().withCancel();
  testing::draxo_signing::TestTrustRoot root = testing::draxo_signing::TestTrustRoot::generate("carriers-e2e-1");
  std::unique_ptr<DraxoNodePeer> peer;
  std::shared_ptr<pools::tunnelSigner> signer;
  std::shared_ptr<tunnelCarriers> carriers;
  std::shared_ptr<std::atomic<int>> dialled = std::make_shared<std::atomic<int>>(0);
  // The profile names a second node (192.0.2.11, the same sshd); `deadHost` answers on no port.
  bool secondEndpoint = false;
  std::string deadHost;
  // What the port memory knows lives for the process: a test that depends on it takes a
  // node host of its own.
  std::string nodeHost = "192.0.2.10";
  // Further ports the network lets through, to these loopback ports.
  std::map<std::string, std::uint16_t> extraRoutes;
  EchoServer echo;
  UdpEchoServer udpEcho;
};

TEST_F(CarriersOverSshdTest, APoolComesUpAndCarriesAFlow) {
  ASSERT_NE(echo.port(), 0);
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  EXPECT_GE(carriers->Count(), 1u);
  EXPECT_EQ(carriers->ProtocolName(), "DRAXO/1");
  EXPECT_FALSE(carriers->Done().isDone());
  EXPECT_EQ(runtime::runBlocking(rt, echoOnce(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
  EXPECT_EQ(runtime::runBlocking(rt, echoToEnd(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
  ASSERT_NE(udpEcho.port(), 0);
  EXPECT_EQ(runtime::runBlocking(rt, datagramOnce(carriers, "127.0.0.1:" + std::to_string(udpEcho.port()))), "");
  // Every slot fills: four carriers of two channels each.
  EXPECT_TRUE(eventually([&] { return carriers->Count() == 8; }, 10s)) << carriers->Count();
  // Their receive windows grow into one budget of the start.
  ASSERT_TRUE(carriers->receiveBudget());
  EXPECT_EQ(carriers->receiveBudget()->limit(), draxo::kTunnelReceiveBudget);
  auto p1 = std::dynamic_pointer_cast<pools::p1Pool>(carriers->pool());
  ASSERT_TRUE(p1);
  for (const draxo::SessionPtr& session : p1->snapshot()) EXPECT_EQ(session->receiveBudget(), carriers->receiveBudget());
  carriers->Close();
  EXPECT_TRUE(carriers->Done().isDone());
  EXPECT_FALSE(carriers->Err());
  EXPECT_EQ(carriers->Count(), 0u);
  auto refused = runtime::runBlocking(rt, carriers->dial(runtime::CancelToken::background(), "tcp",
                                                         "127.0.0.1:" + std::to_string(echo.port())));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "DRAXO no carrier available");
}

TEST_F(CarriersOverSshdTest, AnICMPEchoIsAnsweredThroughThePool) {
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  EXPECT_EQ(runtime::runBlocking(rt, pingOnce(carriers, "192.0.2.99")), "");
  auto bad = runtime::runBlocking(rt, carriers->DialICMP(runtime::CancelToken::background(), "not-an-ip"));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(runtime::is(bad.error(), runtime::ErrorKind::invalidArgument));
}

TEST_F(CarriersOverSshdTest, ProtocolTwoFallsBackToProtocolOneWithItsReason) {
  NodeSettings refusing;
  refusing.draxo2ExitStatus = 126;
  ASSERT_TRUE(peer->writeSettings(refusing));
  struct Case {
    StartKind kind;
    FeatureSet features;
    std::string name;
  };
  // The second race finds the node remembered and does not try protocol 2 again.
  const std::vector<Case> cases{
      {StartKind::draxo2Raced, {"v2"}, "DRAXO/1 (node has no DRAXO/2)"},
      {StartKind::draxo2Raced, {"v2"}, "DRAXO/1 (DRAXO/2 failed on this node recently)"},
      {StartKind::draxo1, {"v2"}, "DRAXO/1 (DRAXO/2 switched off in diagnostics)"},
  };
  for (const auto& c : cases) {
    CarrierStart start = startFor(peer->sshd().port());
    ASSERT_FALSE(start.configs.empty());
    start.kind = c.kind;
    start.features = c.features;
    auto built = build(std::move(start));
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ((*built)->ProtocolName(), c.name);
    EXPECT_EQ((*built)->running(), pools::CarrierKind::draxo1);
    EXPECT_EQ(runtime::runBlocking(rt, echoOnce(*built, "127.0.0.1:" + std::to_string(echo.port()))), "");
    (*built)->Close();
  }
}

TEST_F(CarriersOverSshdTest, ARaceOnANodeOfferingProtocolTwoRunsOnIt) {
  restartWithBroker();
  if (!peer) return;
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  start.kind = StartKind::draxo2Raced;
  start.features = {"v2"};
  start.stages = stages::newConnectStages(clock, 0);
  auto recorded = start.stages;
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  EXPECT_EQ(carriers->ProtocolName(), "DRAXO/2");
  auto pool = std::dynamic_pointer_cast<pools::draxo2Pool>(carriers->pool());
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->Status().rfind("DRAXO/2 ", 0), 0u) << pool->Status();
  EXPECT_EQ(runtime::runBlocking(rt, echoOnce(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
  const auto snap = recorded->snapshot();
  EXPECT_EQ(snap.protocol, "DRAXO/2");
  EXPECT_GE(snap.v2ReadyMs, 0);
  EXPECT_FALSE(snap.v2TCPMs.empty()) << "the plan's stages were not stamped by the protocol 2 dials";
}

TEST_F(CarriersOverSshdTest, AHybridStartCarriesFlowsOverBothEngines) {
  restartWithBroker();
  if (!peer) return;
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  start.kind = StartKind::hybrid;
  start.features = {"v2", "d2_hybrid"};
  start.stages = stages::newConnectStages(clock, 0);
  auto recorded = start.stages;
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  EXPECT_EQ(carriers->ProtocolName(), "DRAXO/1+2");
  EXPECT_EQ(recorded->snapshot().protocol, "DRAXO/1+2");
  auto pool = std::dynamic_pointer_cast<pools::hybridPool>(carriers->pool());
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->mode(), pools::modeHybrid);
  ASSERT_TRUE(eventually(
      [&] {
        auto engines = pool->snapshot();
        return pools::hybridAvailable(engines[pools::hybridD1]) && pools::hybridAvailable(engines[pools::hybridD2]);
      },
      15s))
      << pool->Status();
  auto engines = pool->snapshot();
  EXPECT_NE(std::dynamic_pointer_cast<pools::p1Pool>(engines[pools::hybridD1]), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<pools::draxo2Pool>(engines[pools::hybridD2]), nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(runtime::runBlocking(rt, echoOnce(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
  }
  EXPECT_GE(pool->opens(pools::hybridD1) + pool->opens(pools::hybridD2), 4u) << pool->Status();
}

TEST_F(CarriersOverSshdTest, AHybridStartThatLearnsRunsInThePolicysModeAndBindsItsSession) {
  restartWithBroker();
  if (!peer) return;
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  start.kind = StartKind::hybrid;
  start.features = {"v2", "d2_hybrid", "d2_bulk_learn"};
  start.bulkLearn = true;
  start.path = pools::pathFacts{.hasIPv6 = false, .hasIPv4 = true, .identity = "v6:2001:db8:7::/64"};
  const std::string node = start.configs.front().Address;
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  auto pool = std::dynamic_pointer_cast<pools::hybridPool>(carriers->pool());
  ASSERT_NE(pool, nullptr);
  auto session = pool->session();
  ASSERT_NE(session, nullptr) << "the policy session was not bound with learn";
  EXPECT_EQ(session->key(), pools::policyKey("v6:2001:db8:7::/64", node));
  EXPECT_EQ(pool->mode(), session->mode());
  ASSERT_NE(std::dynamic_pointer_cast<pools::journaledClassifier>(pool->classifier()), nullptr);
  EXPECT_NE(pool->classifier()->JournalFields().find("net="), std::string::npos) << pool->classifier()->JournalFields();
  EXPECT_EQ(runtime::runBlocking(rt, echoOnce(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
}

// The background probe's own dial: one protocol 2 carrier to the plan's node, closed at once.
TEST_F(CarriersOverSshdTest, TheProbeDialTellsWhetherTheNodeOffersProtocolTwo) {
  restartWithBroker();
  if (!peer) return;
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  auto plan = pools::newCarrierPlan({}, start.configs.front(), false);
  pools::draxo2ProbeDial probe = pools::draxo2ProbeDialFor(rt, plan, start.profile);
  ASSERT_TRUE(probe);
  auto dial = [&] {
    auto limit = tunnel.token.withTimeout(rt, pools::draxo2ProbeDialLimit);
    runtime::Error got = runtime::runBlocking(rt, probe(limit.token));
    limit.cancel();
    return got;
  };
  const runtime::Error offered = dial();
  EXPECT_FALSE(offered) << offered;
  NodeSettings refusing;
  refusing.draxo2ExitStatus = 126;
  ASSERT_TRUE(peer->writeSettings(refusing));
  runtime::Error refused = dial();
  ASSERT_TRUE(refused);
  EXPECT_TRUE(runtime::is(refused, pools::ErrUnsupported())) << refused;
}

TEST_F(CarriersOverSshdTest, AHybridStartOnANodeWithoutProtocolTwoRunsOnProtocolOne) {
  NodeSettings refusing;
  refusing.draxo2ExitStatus = 126;
  ASSERT_TRUE(peer->writeSettings(refusing));
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  start.kind = StartKind::hybrid;
  start.features = {"v2", "d2_hybrid"};
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  EXPECT_EQ(carriers->ProtocolName(), "DRAXO/1+2");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(runtime::runBlocking(rt, echoOnce(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
  }
}

TEST_F(CarriersOverSshdTest, TheEndpointThatAnswersBecomesPreferred) {
  secondEndpoint = true;
  deadHost = "192.0.2.10";
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_EQ(start.configs.size(), 2u);
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  EXPECT_TRUE(carriers->plan()->hasPreferred());
  EXPECT_EQ(carriers->plan()->preferredIndex(), 1);
  EXPECT_TRUE(eventually([&] { return carriers->Count() == 8; }, 15s)) << carriers->Count();
  EXPECT_EQ(runtime::runBlocking(rt, echoOnce(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
}

TEST_F(CarriersOverSshdTest, APortThatConnectsButStaysSilentIsMarkedStalledAndLeftForTheNext) {
  SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  // Port 22 comes first in every candidate list: here it reaches a listener that never
  // speaks SSH. The handshake gives it up early (another port is left), reports the stall,
  // and the second dial lands on the profile's port.
  extraRoutes["22"] = silent.port();
  nodeHost = "192.0.2.20";
  const std::string sshdPort = std::to_string(peer->sshd().port());
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  const auto begun = std::chrono::steady_clock::now();
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  // The silent port was given up after the shortened handshake (4 s), not the full one.
  const auto took = std::chrono::steady_clock::now() - begun;
  EXPECT_GE(took, 3s);
  EXPECT_LT(took, 15s);
  auto state = ports::getHostPortState(nodeHost);
  EXPECT_FALSE(state->isVerified("22"));
  EXPECT_TRUE(state->isVerified(sshdPort));
  const auto order = state->candidatesSeq(sshdPort, clock.now()).ports;
  const auto at = [&](const std::string& port) { return std::find(order.begin(), order.end(), port) - order.begin(); };
  EXPECT_LT(at(sshdPort), at("22"));
  EXPECT_EQ(runtime::runBlocking(rt, echoOnce(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
}

TEST_F(CarriersOverSshdTest, AKilledCarrierIsRedialledAndTheTunnelGoesOn) {
  NodeSettings dying;
  dying.kill = TimedFault{.afterMs = 1500};
  ASSERT_TRUE(peer->writeSettings(dying));
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  // Carriers opened from now on live.
  ASSERT_TRUE(peer->writeSettings(NodeSettings{}));
  auto pool = std::dynamic_pointer_cast<pools::p1Pool>(carriers->pool());
  ASSERT_NE(pool, nullptr);
  ASSERT_TRUE(eventually(
      [&] {
        for (int dials : pool->slotDials())
          if (dials >= 2) return true;
        return false;
      },
      15s));
  ASSERT_TRUE(eventually([&] { return carriers->Count() >= 1; }, 15s));
  EXPECT_FALSE(carriers->Done().isDone());
  EXPECT_EQ(runtime::runBlocking(rt, echoOnce(carriers, "127.0.0.1:" + std::to_string(echo.port()))), "");
}

// A lost carrier is redialled at once; when the redials fail for longer than the grace, the
// pool ends with the failure recorded since a carrier was last up (the loss itself).
TEST_F(CarriersOverSshdTest, CarriersLostForLongerThanTheLimitEndThePool) {
  NodeSettings dying;
  dying.kill = TimedFault{.afterMs = 300};
  ASSERT_TRUE(peer->writeSettings(dying));
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  start.timing.redialMin = 5s;
  start.timing.lossLimit = 1s;
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  NodeSettings refusing;
  refusing.handshakeErrorCode = draxo::InternalError.value();
  ASSERT_TRUE(peer->writeSettings(refusing));
  ASSERT_TRUE(eventually([&] { return carriers->Done().isDone(); }, 15s));
  EXPECT_TRUE(carriers->Err()) << "the pool ended without its failure";
  EXPECT_FALSE(pools::isTerminal(carriers->Err())) << carriers->Err();
  EXPECT_TRUE(carriers->CanReconnect());
}

TEST_F(CarriersOverSshdTest, ANodeEndingCarriersForGoodEndsThePoolWithoutReconnect) {
  NodeSettings revoking;
  revoking.sessionError = TimedFault{.afterMs = 300, .code = draxo::AccessRevoked.value()};
  ASSERT_TRUE(peer->writeSettings(revoking));
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  auto built = build(std::move(start));
  ASSERT_TRUE(built) << built.error();
  carriers = *built;
  auto pool = std::dynamic_pointer_cast<pools::p1Pool>(carriers->pool());
  ASSERT_TRUE(eventually([&] { return carriers->Done().isDone(); }, 15s))
      << carriers->Count() << " dials " << pool->slotDials()[0] << " " << pool->startup().lastErr;
  EXPECT_EQ(draxo::codeOf(carriers->Err()), draxo::AccessRevoked) << carriers->Err();
  EXPECT_FALSE(carriers->CanReconnect());
}

TEST_F(CarriersOverSshdTest, AClosedPortFailsTheStartWithTheCarrierFailure) {
  CarrierStart start = startFor(closedPort());
  ASSERT_FALSE(start.configs.empty());
  for (auto& cfg : start.configs) {
    cfg.DialContext = [tcp = std::make_shared<runtime::TcpDialer>(rt), port = closedPort()](
                          runtime::CancelToken token, std::string, std::string) {
      return tcp->dial(std::move(token), "127.0.0.1:" + std::to_string(port));
    };
  }
  start.startupLimit = 2s;
  auto built = build(std::move(start));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message(), "context deadline exceeded (carrier failure: socket)");
  EXPECT_TRUE(runtime::is(built.error(), runtime::ErrorKind::refused));
}

TEST_F(CarriersOverSshdTest, ANodeRefusingForGoodFailsTheStartTerminally) {
  NodeSettings refusing;
  refusing.handshakeErrorCode = draxo::AuthorizationExpired.value();
  ASSERT_TRUE(peer->writeSettings(refusing));
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  auto built = build(std::move(start));
  ASSERT_FALSE(built);
  EXPECT_EQ(draxo::codeOf(built.error()), draxo::AuthorizationExpired);
}

TEST_F(CarriersOverSshdTest, ABadAlternatePortFailsBeforeAnythingIsDialled) {
  CarrierStart start = startFor(peer->sshd().port());
  ASSERT_FALSE(start.configs.empty());
  start.path = pools::pathFacts{.hasIPv6 = true};
  start.configs.front().AlternateAddress = "[2001:db8::10]:2";
  auto built = build(std::move(start));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message(), "draxo error 4: DRAXO carrier port is invalid");
  EXPECT_EQ(dialled->load(), 0);
}

}  // namespace
}  // namespace korvel::core::carriers
