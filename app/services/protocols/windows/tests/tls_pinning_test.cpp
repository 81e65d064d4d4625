// What the certificate pinning decides without reaching a server: which outbounds ask for a
// pin, which texts go on untouched, and which configurations are refused rather than sent
// accepting any certificate. A probe here would fail (nothing listens where these point), so
// an answer proves none was made.

#include <gtest/gtest.h>

#include <string>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/proxy_engine_config.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/io/net/tcp_listener.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;
namespace net = toolkit::io::net;

class TlsPinningDecisions : public testing::AppLoopTest {
 protected:
  TlsPinningDecisions() {
    // A loopback port nobody listens on any more.
    std::unique_ptr<net::TcpListener> listener = net::TcpListener::bind(executor, {net::IpAddress::loopbackV4(), 0});
    closedPort = std::to_string(listener->localAddress().port);
  }

  // One outbound with these TLS settings, pointing at the closed port.
  std::string document(const std::string& security, const std::string& tls) const {
    return R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"127.0.0.1","port":)" + closedPort +
           R"(,"users":[{"id":"u"}]}]},"streamSettings":{"network":"tcp","security":")" + security +
           R"(","tlsSettings":)" + tls + "}}]}";
  }

  toolkit::async::Future<std::string> pin(const std::string& text) {
    return settle(F::pinInsecureTlsCerts(text, executor));
  }

  std::string closedPort;
};

TEST_F(TlsPinningDecisions, TextsThatAskForNoPinComeThroughUnchanged) {
  const std::string cases[] = {
      document("tls", R"({"serverName":"a.test"})"),
      document("tls", R"({"allowInsecure":false})"),
      document("tls", R"({"allowInsecure":"true"})"),
      document("reality", R"({"allowInsecure":true})"),
      document("none", R"({"allowInsecure":true})"),
      R"({ "outbounds" : [ "x", {"streamSettings":"tls"}, {"protocol":"freedom"} ] })",
      R"({"log":{}})",
      "vless://u@127.0.0.1:443?security=tls",
      "",
  };
  for (const std::string& text : cases) {
    const auto pinned = pin(text);
    ASSERT_FALSE(pinned.hasError()) << text << ": " << toolkit::async::describe(pinned.error());
    EXPECT_EQ(pinned.value(), text);
  }
}

TEST_F(TlsPinningDecisions, AnExistingPinOnlyDropsAllowInsecure) {
  const auto pinned = pin(document("tls", R"({"allowInsecure":true,"pinnedPeerCertSha256":"ab12","serverName":"a"})"));
  ASSERT_FALSE(pinned.hasError()) << toolkit::async::describe(pinned.error());
  EXPECT_EQ(pinned.value(), document("tls", R"({"pinnedPeerCertSha256":"ab12","serverName":"a"})"));
  EXPECT_FALSE(logs.containsFragment("leaf-cert probe")) << "no probe";
}

TEST_F(TlsPinningDecisions, WhatCannotBePinnedIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"a blank pin still needs a probe, whose server is not text",
       R"({"outbounds":[{"settings":{"servers":[{"address":7,"port":1}]},"streamSettings":{"security":"tls",)"
       R"("tlsSettings":{"allowInsecure":true,"pinnedPeerCertSha256":" "}}}]})",
       "ProxyEngineConfigException: the address of a server to pin is not text"},
      {"a port that is not a number",
       R"({"outbounds":[{"settings":{"servers":[{"address":"127.0.0.1","port":"443"}]},"streamSettings":)"
       R"({"security":"tls","tlsSettings":{"allowInsecure":true}}}]})",
       "ProxyEngineConfigException: the port of a server to pin is not a number"},
      {"no server at all",
       R"({"outbounds":[{"protocol":"freedom"},{"settings":{},"streamSettings":{"security":"tls",)"
       R"("tlsSettings":{"allowInsecure":true}}}]})",
       "ProxyEngineConfigException: outbound 1 accepts any certificate but names no server"},
      {"a document the strict reader refuses", R"({"outbounds":[],"outbounds":[{"allowInsecure":true}]})",
       "cannot be read to pin its servers"},
      {"a link the converter could not read", "vless://u@127.0.0.1:443?security=tls&allowInsecure=1&type=smoke",
       "cannot be read to pin its servers"},
  };
  for (const Case& c : cases) {
    const auto pinned = pin(c.text);
    ASSERT_TRUE(pinned.hasError()) << c.name << ": " << pinned.value();
    EXPECT_NE(toolkit::async::describe(pinned.error()).find(c.reason), std::string::npos)
        << c.name << ": " << toolkit::async::describe(pinned.error());
  }
}

}  // namespace
}  // namespace korvel::app
