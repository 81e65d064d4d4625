// Certificate pins in place of "allowInsecure", against real TLS peers on loopback (each on a
// thread of its own; readiness waited for in real time, time-outs on virtual time): the pin
// is the digest of whatever certificate the server presents, and a probe that fails or times
// out fails the connect with the probe's error, before anything reaches the runner.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/tests/windows_driver_test_support.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "platform/toolkit/io/net/testing/silent_peer.h"
#include "testing/backend/core/test_ca.h"
#include "testing/backend/tls_peer.h"
#include "testing/support/peer.h"

namespace korvel::app::windows_driver_testing {
namespace {

using namespace std::chrono_literals;
using F = VPNProtocolFactory;
using korvel::testing::backend::CertificateRequest;
using korvel::testing::backend::KeyPair;
using korvel::testing::backend::TestCa;
using korvel::testing::backend::TlsPeer;
namespace net = toolkit::io::net;

// The SHA-256 of a PEM certificate's DER bytes, as the pin carries it.
std::string pinOf(const std::string& pem) {
  const std::vector<std::uint8_t> der = korvel::testing::backend::certificateDer(pem);
  return crypto::sha256Hex(crypto::ByteView(der.data(), der.size()));
}

KeyPair certificate(const std::string& name, std::chrono::seconds validFor) {
  CertificateRequest request;
  request.dnsNames = {name};
  request.validFor = validFor;
  request.validFromAgo = 48h;
  return TestCa::selfSigned(request);
}

class ProxyCertificatePinTest : public WindowsDriverTest {
 protected:
  ProxyCertificatePinTest() { F::serviceDnsServers.clear(); }

  // A peer on the configured loopback address; none (and `reason` says why) when it cannot
  // start.
  std::unique_ptr<TlsPeer> startPeer(KeyPair keys) {
    return TlsPeer::start({.bindAddress = host, .port = 0, .certificate = std::move(keys)}, reason);
  }

  // A port on the peer address that nobody listens on any more.
  int closedPort() {
    std::unique_ptr<net::TcpListener> listener = net::TcpListener::bind(executor, {*net::IpAddress::parse(host), 0});
    return listener->localAddress().port;
  }

  // An engine document whose vless outbound accepts any certificate from host:port.
  std::string insecureVless(int port, const std::string& serverName) const {
    return R"({"outbounds":[{"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":")" + host +
           R"(","port":)" + std::to_string(port) +
           R"(,"users":[{"id":"u"}]}]},"streamSettings":{"network":"tcp","security":"tls","tlsSettings":{)"
           R"("allowInsecure":true,"serverName":")" +
           serverName + R"("}}}]})";
  }

  template <class T>
  bool pumpUntilReady(const toolkit::async::Future<T>& f) {
    return executor.pumpUntil([&] { return f.isReady(); }, 20s);
  }
  // Waits for the client's hello to reach a peer that never answers.
  bool pumpUntilHeard(const net::testing::SilentPeer& peer) {
    return executor.pumpUntil([&] { return !peer.received().empty(); }, 20s);
  }

  const std::string host = korvel::testing::peerSetting("KORVEL_TEST_TLS_PEER_HOST", "127.0.0.1");
  std::string reason;
};

TEST_F(ProxyCertificatePinTest, PinsWhateverCertificateEachServerPresentsInTurn) {
  const KeyPair selfSigned = certificate("edge.example.test", 24h);
  const KeyPair expired = certificate("old.example.test", -1h);
  const std::unique_ptr<TlsPeer> first = startPeer(selfSigned);
  const std::unique_ptr<TlsPeer> second = startPeer(expired);
  if (!first || !second) KORVEL_PEER_UNAVAILABLE(reason);

  const std::string text =
      R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":")" + host + R"(","port":)" +
      std::to_string(first->port()) +
      R"(,"users":[{"id":"u"}]}]},"streamSettings":{"security":"tls","tlsSettings":{"allowInsecure":true,)"
      R"("serverName":" cdn.example.test ","alpn":["h2"]}}},{"protocol":"freedom"},{"protocol":"trojan","settings":)"
      R"({"servers":[{"address":")" + host + R"(","port":)" + std::to_string(second->port()) +
      R"(,"password":"p"}]},"streamSettings":{"security":"tls","tlsSettings":{"allowInsecure":true}}}]})";
  const auto pinned = F::pinInsecureTlsCerts(text, executor);
  ASSERT_TRUE(pumpUntilReady(pinned));
  ASSERT_FALSE(pinned.hasError()) << toolkit::async::describe(pinned.error());
  EXPECT_EQ(pinned.value(),
            R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":")" + host + R"(","port":)" +
                std::to_string(first->port()) +
                R"(,"users":[{"id":"u"}]}]},"streamSettings":{"security":"tls","tlsSettings":{)"
                R"("serverName":" cdn.example.test ","alpn":["h2"],"pinnedPeerCertSha256":")" +
                pinOf(selfSigned.certificatePem) +
                R"("}}},{"protocol":"freedom"},{"protocol":"trojan","settings":{"servers":[{"address":")" + host +
                R"(","port":)" + std::to_string(second->port()) +
                R"(,"password":"p"}]},"streamSettings":{"security":"tls","tlsSettings":{"pinnedPeerCertSha256":")" +
                pinOf(expired.certificatePem) + R"("}}}]})");
  // The handshake named the server by its trimmed server name, else by its address (which
  // the name extension cannot carry).
  ASSERT_TRUE(first->waitForHandshakes(1, 20s));
  ASSERT_TRUE(second->waitForHandshakes(1, 20s));
  EXPECT_EQ(first->serverNames(), std::vector<std::string>{"cdn.example.test"});
  EXPECT_EQ(second->serverNames(), std::vector<std::string>{""});
}

TEST_F(ProxyCertificatePinTest, AProbeThatCannotConnectFailsWithItsError) {
  const int port = closedPort();
  const auto pinned = F::pinInsecureTlsCerts(insecureVless(port, "edge.example.test"), executor);
  ASSERT_TRUE(pumpUntilReady(pinned));
  ASSERT_TRUE(pinned.hasError());
  EXPECT_EQ(toolkit::async::typeNameOf(pinned.error()), "SocketException") << toolkit::async::describe(pinned.error());
  EXPECT_TRUE(logged("pinInsecureTlsCerts: leaf-cert probe " + host + ":" + std::to_string(port) +
                     " failed: SocketException"))
      << ::testing::PrintToString(logs.formatted());
}

TEST_F(ProxyCertificatePinTest, AProbeWhoseServerNeverAnswersTimesOutAfterSixSeconds) {
  net::testing::SilentPeer silent(executor, *net::IpAddress::parse(host));
  const auto pinned = F::pinInsecureTlsCerts(insecureVless(silent.port(), "edge.example.test"), executor);
  ASSERT_TRUE(pumpUntilHeard(silent)) << "the client hello went out";
  executor.advance(F::kLeafProbeHandshakeTimeout - 1ms);
  EXPECT_FALSE(pinned.isReady());
  executor.advance(1ms);
  ASSERT_TRUE(pinned.isReady());
  ASSERT_TRUE(pinned.hasError());
  EXPECT_EQ(toolkit::async::typeNameOf(pinned.error()), "TimeoutException");
  EXPECT_TRUE(logged("pinInsecureTlsCerts: leaf-cert probe " + host + ":" + std::to_string(silent.port()) +
                     " failed: TimeoutException"));
}

// The connect of a share link that asks to accept any certificate, through the driver and the
// fake runner: the start counts as issued, so a failed probe is undone like any failed start.
class InsecureLinkConnectTest : public ProxyCertificatePinTest {
 protected:
  std::string insecureLink(int port) const {
    return "vless://5b78fa2d-2612-4713-9674-ffe67faba739@" + host + ":" + std::to_string(port) +
           "?security=tls&sni=edge.example.test&allowInsecure=1&type=ws&path=%2Fws#x";
  }

  // Runs the conversation up to the probe's end in real time, then the rest on virtual time.
  ConnectResult connectAndSettle(const std::string& link, const std::function<void()>& whilePending = nullptr) {
    auto result = WindowsVPNProtocol(VPNProtocolType::vless).connect(link);
    EXPECT_TRUE(executor.pumpUntil(
        [&] { return result.isReady() || vpn().callCount("connect") > 0 || logged("leaf-cert probe"); }, 20s));
    if (whilePending) whilePending();
    return settle(result).value();
  }
};

TEST_F(InsecureLinkConnectTest, AFailedProbeFailsTheConnectWithoutSendingTheConfiguration) {
  const int port = closedPort();
  const ConnectResult r = connectAndSettle(insecureLink(port));
  EXPECT_EQ(r.reason, ConnectResultReason::unknown);
  EXPECT_NE(r.detail.value_or("").find("SocketException"), std::string::npos) << r.detail.value_or("");
  EXPECT_EQ(vpn().callCount("connect"), 0u) << "nothing accepting any certificate reached the runner";
  EXPECT_EQ(vpn().callCount("disconnect"), 1u) << "the issued start is undone";
  EXPECT_TRUE(logged("Windows vless connect error: " + r.detail.value_or("")));
}

TEST_F(InsecureLinkConnectTest, AProbeThatTimesOutFailsTheConnectWithTheTimeout) {
  net::testing::SilentPeer silent(executor, *net::IpAddress::parse(host));
  auto result = WindowsVPNProtocol(VPNProtocolType::vless).connect(insecureLink(silent.port()));
  ASSERT_TRUE(pumpUntilHeard(silent));
  const time::MonoTime probing = executor.now();
  const ConnectResult r = settle(result).value();
  EXPECT_EQ(r.reason, ConnectResultReason::unknown);
  EXPECT_NE(r.detail.value_or("").find("TimeoutException"), std::string::npos) << r.detail.value_or("");
  ASSERT_EQ(vpn().callCount("disconnect"), 1u) << "the issued start is undone";
  EXPECT_EQ(vpn().calls("disconnect").front().at - probing, F::kLeafProbeHandshakeTimeout);
  EXPECT_EQ(vpn().callCount("connect"), 0u);
}

TEST_F(InsecureLinkConnectTest, APinnedConfigurationIsSentInsteadOfAllowInsecure) {
  const KeyPair keys = certificate("edge.example.test", 24h);
  const std::unique_ptr<TlsPeer> peer = startPeer(keys);
  if (!peer) KORVEL_PEER_UNAVAILABLE(reason);
  const ConnectResult r = connectAndSettle(insecureLink(peer->port()));
  EXPECT_EQ(r.reason, ConnectResultReason::success) << r.detail.value_or("");
  ASSERT_EQ(vpn().callCount("connect"), 1u);
  const toolkit::channels::EncodableValue* sent = vpn().lastCall("connect")->argument("config");
  const std::string* config = sent != nullptr ? sent->getIf<std::string>() : nullptr;
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->find("allowInsecure"), std::string::npos) << *config;
  const json::Json document = json::parse(*config).value();
  EXPECT_EQ(document["outbounds"][0]["streamSettings"]["tlsSettings"],
            json::parse(R"({"serverName":"edge.example.test","pinnedPeerCertSha256":")" + pinOf(keys.certificatePem) +
                        R"("})")
                .value());
  ASSERT_TRUE(peer->waitForHandshakes(1, 20s));
  EXPECT_EQ(peer->serverNames(), std::vector<std::string>{"edge.example.test"});
}

}  // namespace
}  // namespace korvel::app::windows_driver_testing
