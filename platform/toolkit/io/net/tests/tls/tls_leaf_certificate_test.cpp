// The certificate a TLS server presents, fetched over real loopback connections to TLS
// peers on their own threads; readiness is waited for in real time, the handshake bound on
// virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "platform/toolkit/io/net/tcp_stream.h"
#include "platform/toolkit/io/net/testing/echo_peer.h"
#include "platform/toolkit/io/net/testing/silent_peer.h"
#include "platform/toolkit/io/net/tls_leaf_certificate.h"
#include "testing/backend/tls_peer.h"
#include "testing/support/peer.h"

namespace korvel::toolkit::io::net {
namespace {

using namespace std::chrono_literals;
using korvel::testing::backend::TlsPeer;
using korvel::testing::backend::CertificateRequest;
using korvel::testing::backend::KeyPair;
using korvel::testing::backend::TestCa;
using Der = std::optional<std::vector<std::uint8_t>>;

constexpr time::Duration kHandshakeBound = 6s;

KeyPair certificateFor(std::string name, std::chrono::seconds validFor = 24h) {
  CertificateRequest request;
  request.dnsNames = {std::move(name)};
  request.validFor = validFor;
  request.validFromAgo = 48h;
  return TestCa::selfSigned(request);
}

class TlsLeafCertificateTest : public ::testing::Test {
 protected:
  // A peer on the configured loopback address; none (and `reason` says why) when it cannot
  // start.
  std::unique_ptr<TlsPeer> startPeer(KeyPair certificate) {
    return TlsPeer::start({.bindAddress = host, .port = 0, .certificate = std::move(certificate)}, reason);
  }

  std::shared_ptr<TcpStream> connectTo(std::uint16_t port) {
    auto f = TcpStream::connect(executor, {*IpAddress::parse(host), port}, 10s);
    EXPECT_TRUE(executor.pumpUntil([&] { return f.isReady(); }, 20s));
    return f.value();
  }

  async::Future<Der> fetch(std::uint16_t port, std::string serverName, std::shared_ptr<TcpStream>* kept = nullptr) {
    std::shared_ptr<TcpStream> stream = connectTo(port);
    if (kept != nullptr) *kept = stream;
    return fetchTlsLeafCertificate(executor, std::move(stream), std::move(serverName), kHandshakeBound);
  }

  bool pumpUntilReady(const async::Future<Der>& f) {
    return executor.pumpUntil([&] { return f.isReady(); }, 20s);
  }

  const std::string host = korvel::testing::peerSetting("KORVEL_TEST_TLS_PEER_HOST", "127.0.0.1");
  std::string reason;
  std::vector<std::string> unhandled;
  async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(async::describe(e)); }};
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
};

TEST_F(TlsLeafCertificateTest, AnswersWhateverLeafTheServerPresents) {
  struct Case {
    const char* name;
    KeyPair certificate;
  };
  const Case cases[] = {
      {"self-signed", certificateFor("edge.example.test")},
      {"expired", certificateFor("edge.example.test", -1h)},
      {"for another name", certificateFor("somewhere-else.test")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TlsPeer> peer = startPeer(c.certificate);
    if (!peer) KORVEL_PEER_UNAVAILABLE(reason);
    std::shared_ptr<TcpStream> stream;
    const async::Future<Der> der = fetch(static_cast<std::uint16_t>(peer->port()), "edge.example.test", &stream);
    ASSERT_TRUE(pumpUntilReady(der));
    ASSERT_FALSE(der.hasError()) << async::describe(der.error());
    ASSERT_TRUE(der.value().has_value());
    EXPECT_EQ(*der.value(), korvel::testing::backend::certificateDer(c.certificate.certificatePem));
    EXPECT_FALSE(stream->isOpen()) << "closed before the answer";
    EXPECT_TRUE(peer->waitForHandshakes(1, 20s));
  }
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(TlsLeafCertificateTest, SendsTheServerNameUnlessItIsAnAddressOrEmpty) {
  const std::unique_ptr<TlsPeer> peer = startPeer(certificateFor("edge.example.test"));
  if (!peer) KORVEL_PEER_UNAVAILABLE(reason);
  for (const char* name : {"edge.example.test", "203.0.113.9", "2001:db8::1", ""}) {
    const async::Future<Der> der = fetch(static_cast<std::uint16_t>(peer->port()), name);
    ASSERT_TRUE(pumpUntilReady(der)) << name;
    ASSERT_FALSE(der.hasError()) << async::describe(der.error());
  }
  ASSERT_TRUE(peer->waitForHandshakes(4, 20s));
  EXPECT_EQ(peer->serverNames(), (std::vector<std::string>{"edge.example.test", "", "", ""}));
}

TEST_F(TlsLeafCertificateTest, AServerThatNeverAnswersTimesOutOnTheExecutorsClock) {
  testing::SilentPeer silent(executor, *IpAddress::parse(host));
  std::shared_ptr<TcpStream> stream;
  const async::Future<Der> der = fetch(silent.port(), "edge.example.test", &stream);
  ASSERT_TRUE(executor.pumpUntil([&] { return !silent.received().empty(); }, 20s)) << "the client hello went out";
  executor.advance(kHandshakeBound - 1ms);
  EXPECT_FALSE(der.isReady());
  executor.advance(1ms);
  ASSERT_TRUE(der.isReady());
  ASSERT_TRUE(der.hasError());
  EXPECT_EQ(async::typeNameOf(der.error()), "TimeoutException") << async::describe(der.error());
  EXPECT_FALSE(stream->isOpen());
  EXPECT_EQ(executor.pendingTimers(), 0u) << "nothing stays scheduled";
}

TEST_F(TlsLeafCertificateTest, APeerThatIsNotTlsOrHangsUpFails) {
  // An echo peer sends the client's own hello back: no server speaks like that.
  testing::EchoPeer echo(executor);
  const async::Future<Der> echoed = fetch(echo.port(), "edge.example.test");
  ASSERT_TRUE(pumpUntilReady(echoed));
  ASSERT_TRUE(echoed.hasError());
  EXPECT_NE(async::describe(echoed.error()).find("SocketException: TLS handshake failed"), std::string::npos)
      << async::describe(echoed.error());

  // A peer that takes the connection and closes it at once.
  std::unique_ptr<TcpListener> closer = TcpListener::bind(executor, {*IpAddress::parse(host), 0});
  closer->start([](std::shared_ptr<TcpStream> client) { client->close(); });
  const async::Future<Der> hungUp = fetch(closer->localAddress().port, "edge.example.test");
  ASSERT_TRUE(pumpUntilReady(hungUp));
  ASSERT_TRUE(hungUp.hasError());
  EXPECT_EQ(async::typeNameOf(hungUp.error()), "SocketException") << async::describe(hungUp.error());
  EXPECT_EQ(executor.pendingTimers(), 0u);
}

}  // namespace
}  // namespace korvel::toolkit::io::net
