// The channel's bypass proxy: "bypassProxyStart" serves a proxy on loopback with credentials
// of its own, "bypassProxyStop" ends it. The proxy dials through the machine's physical
// link, read from the kernel; a machine without one answers BYPASS_UNAVAILABLE.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/toolkit/io/net/tcp_stream.h"
#include "testing/support/peer.h"
#include "windows/vpn_bridge/bypass_proxy/physical_link.h"
#include "windows/vpn_bridge/draxo/tests/draxo_tunnel_world.h"

namespace korvel::runner {
namespace {

using namespace std::chrono_literals;
using namespace draxo_testing;
using toolkit::channels::EncodableList;
namespace net = toolkit::io::net;

class DraxoBypassProxyTest : public DraxoTunnelWorld {
 protected:
  static EncodableMap hosts(EncodableList list) { return EncodableMap{{"hosts", EncodableValue(std::move(list))}}; }

  // What the proxy at `port` answers a CONNECT without credentials; empty when nothing
  // listens there.
  std::string answerWithoutCredentials(std::int64_t port) {
    auto connecting =
        net::TcpStream::connect(executor, {net::IpAddress::loopbackV4(), static_cast<std::uint16_t>(port)}, 10s);
    EXPECT_TRUE(executor.pumpUntil([&] { return connecting.isReady(); }, 10s));
    if (connecting.hasError()) {
      connecting.ignore();
      return {};
    }
    auto stream = connecting.value();
    auto bytes = std::make_shared<std::string>();
    auto ended = std::make_shared<bool>(false);
    stream->listen([bytes](std::span<const std::uint8_t> b) { bytes->append(reinterpret_cast<const char*>(b.data()), b.size()); },
                   [ended](std::error_code) { *ended = true; });
    stream->write("CONNECT api.example.net:443 HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(executor.pumpUntil([&] { return *ended; }, 10s));
    return bytes->substr(0, bytes->find("\r\n"));
  }
};

TEST_F(DraxoBypassProxyTest, StartServesAProxyWithItsOwnCredentialsAndStopEndsIt) {
  if (!bypass::PhysicalLinkIndex()) KORVEL_PEER_UNAVAILABLE("this machine has no physical default route");
  const MethodOutcome started = draxo("bypassProxyStart", hosts({"api.example.net"}));
  ASSERT_TRUE(started.isSuccess()) << started.errorCode();
  const auto* reply = started.value().getIf<EncodableMap>();
  ASSERT_NE(reply, nullptr);
  const auto* port = reply->find("port")->getIf<std::int32_t>();
  const auto* user = reply->find("user")->getIf<std::string>();
  const auto* secret = reply->find("secret")->getIf<std::string>();
  ASSERT_TRUE(port && user && secret);
  EXPECT_GT(*port, 0);
  EXPECT_EQ(user->size(), 32u);
  EXPECT_EQ(secret->size(), 32u);
  EXPECT_EQ(answerWithoutCredentials(*port), "HTTP/1.1 407 Proxy Authentication Required");

  // A second start replaces the first, with new credentials.
  const MethodOutcome again = draxo("bypassProxyStart", hosts({"api.example.net"}));
  ASSERT_TRUE(again.isSuccess());
  const auto& second = again.value().getIf<EncodableMap>();
  EXPECT_NE(*second->find("secret")->getIf<std::string>(), *secret);
  EXPECT_EQ(answerWithoutCredentials(*port), "");

  EXPECT_EQ(draxo("bypassProxyStop"), MethodOutcome::success(EncodableValue(true)));
  EXPECT_EQ(answerWithoutCredentials(*second->find("port")->getIf<std::int32_t>()), "");
  EXPECT_EQ(draxo("bypassProxyStop"), MethodOutcome::success(EncodableValue(true)));
}

TEST_F(DraxoBypassProxyTest, StartRefusesAHostListOutsideItsBounds) {
  EncodableList tooMany;
  for (std::size_t i = 0; i <= kMaxBypassHosts; ++i) tooMany.emplace_back("h" + std::to_string(i) + ".example.net");
  struct Case {
    const char* name;
    EncodableValue args;
    const char* code;
  };
  const Case cases[] = {
      {"no map", EncodableValue(), "INVALID_ARGS"},
      {"no hosts", EncodableValue(EncodableMap{}), "MISSING_ARGS"},
      {"not a list", EncodableValue(EncodableMap{{"hosts", "api.example.net"}}), "INVALID_ARGS"},
      {"a host of another type", EncodableValue(hosts({std::int32_t{7}})), "INVALID_ARGS"},
      {"an empty host", EncodableValue(hosts({""})), "INVALID_ARGS"},
      {"a host too long", EncodableValue(hosts({std::string(kMaxBypassHostBytes + 1, 'a')})), "INVALID_ARGS"},
      {"too many hosts", EncodableValue(hosts(tooMany)), "INVALID_ARGS"},
  };
  for (const Case& c : cases) {
    const MethodOutcome answer = draxo("bypassProxyStart", c.args);
    EXPECT_TRUE(answer.isError()) << c.name;
    EXPECT_EQ(answer.errorCode(), c.code) << c.name;
  }
}

}  // namespace
}  // namespace korvel::runner
