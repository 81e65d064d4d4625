/*
 * Runs the proxy against an echo peer over loopback and checks the tunnel, the refusals, the head
 * limit and stop(), then tests the head parser alone. The fixture drives the proxy, the client and
 * the peer from one virtual executor, so nothing moves until a test pumps it. Time limits are
 * reached by advancing the clock, not by waiting.
 */
#include <gtest/gtest.h>

#include <net/if.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/io/net/tcp_stream.h"
#include "platform/toolkit/io/net/testing/echo_peer.h"
#include "windows/vpn_bridge/bypass_proxy/bypass_proxy.h"
#include "windows/vpn_bridge/bypass_proxy/connect_request.h"

namespace korvel::runner::bypass {
namespace {

using namespace std::chrono_literals;
namespace net = toolkit::io::net;

// Real loopback sockets: the proxy's "physical" link is the loopback interface, and the
// allowed host's port is the echo peer's.
class BypassProxyTest : public ::testing::Test {
 protected:
  // Shared between the test and the stream's callbacks, so it stays valid for whichever of them
  // lasts longer.
  struct Reader {
    std::string bytes;
    bool ended = false;
  };

  void startProxy(std::function<std::optional<unsigned>()> link) {
    proxy = BypassProxy::start(
        {.executor = &executor, .hosts = {"LocalHost"}, .physicalLink = std::move(link), .targetPort = peer.port()});
  }
  void startProxy() {
    startProxy([] { return std::optional<unsigned>(::if_nametoindex("lo")); });
  }

  std::string basic(const std::string& user, const std::string& secret) {
    return "Proxy-Authorization: Basic " + crypto::base64Encode(crypto::asBytes(user + ":" + secret)) + "\r\n";
  }
  std::string authorized() { return basic(proxy->user(), proxy->secret()); }

  // A client that sends `text` and reads what comes back.
  std::shared_ptr<Reader> send(const std::string& text) {
    auto connecting = net::TcpStream::connect(executor, {net::IpAddress::loopbackV4(), proxy->port()}, 10s);
    // Connecting needs the executor to run, so it is pumped until the result is there; value() is
    // read after that.
    EXPECT_TRUE(executor.pumpUntil([&] { return connecting.isReady(); }, 10s));
    // The fixture keeps the stream, so it outlives this call; the next send() replaces it.
    client = connecting.value();
    auto reader = std::make_shared<Reader>();
    client->listen(
        [reader](std::span<const std::uint8_t> b) { reader->bytes.append(reinterpret_cast<const char*>(b.data()), b.size()); },
        [reader](std::error_code) { reader->ended = true; });
    client->write(text);
    return reader;
  }

  std::string connectTo(const std::string& host, std::uint16_t port) {
    // Leaves the head open: the caller adds further headers, then the "\r\n" that ends it.
    return "CONNECT " + host + ":" + std::to_string(port) + " HTTP/1.1\r\nHost: " + host + "\r\n";
  }

  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  net::testing::EchoPeer peer{executor};
  std::unique_ptr<BypassProxy> proxy;
  std::shared_ptr<net::TcpStream> client;
};

// Covers the path from head to pipe, including bytes that arrive before the tunnel stands.
TEST_F(BypassProxyTest, TunnelsAnAuthorizedConnectToAnAllowedHostThroughTheLink) {
  std::vector<std::optional<unsigned>> asked;
  startProxy([&asked] {
    asked.push_back(::if_nametoindex("lo"));
    return asked.back();
  });
  EXPECT_NE(proxy->port(), 0);
  EXPECT_EQ(proxy->user().size(), 32u);
  EXPECT_NE(proxy->user(), proxy->secret());
  // "early " follows the head in the same write, so it has to pass through the proxy's early
  // buffer to reach the peer.
  auto reader = send(connectTo("localhost", peer.port()) + authorized() + "\r\nearly ");
  ASSERT_TRUE(executor.pumpUntil([&] { return reader->bytes.find("early ") != std::string::npos; }, 10s));
  client->write("hello");
  ASSERT_TRUE(executor.pumpUntil([&] { return reader->bytes.ends_with("hello"); }, 10s));
  // The exact comparison also shows that the success line comes first and that no byte is lost or
  // doubled between early and later data.
  EXPECT_EQ(reader->bytes, "HTTP/1.1 200 Connection established\r\n\r\nearly hello");
  EXPECT_EQ(peer.received(), "early hello");
  // One connection asks for the link once, however many addresses "localhost" resolves to.
  EXPECT_EQ(asked.size(), 1u);
}

// Each case breaks one condition and expects the status of the check that catches it.
TEST_F(BypassProxyTest, RefusesWhatItMayNotCarry) {
  startProxy();
  struct Case {
    std::string name;
    std::string head;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"no credentials", connectTo("localhost", peer.port()) + "\r\n", "407"},
      {"wrong secret", connectTo("localhost", peer.port()) + basic(proxy->user(), "guess") + "\r\n", "407"},
      {"another host", connectTo("127.0.0.1", peer.port()) + authorized() + "\r\n", "403"},
      {"another port", connectTo("localhost", 22) + authorized() + "\r\n", "403"},
      {"not a tunnel", "GET http://localhost/ HTTP/1.1\r\n" + authorized() + "\r\n", "400"},
      {"head too long", connectTo("localhost", peer.port()) + "X: " + std::string(kMaxConnectHeadBytes, 'a') + "\r\n\r\n",
       "431"},
  };
  for (const Case& c : cases) {
    auto reader = send(c.head);
    ASSERT_TRUE(executor.pumpUntil([&] { return reader->ended; }, 10s)) << c.name;
    EXPECT_TRUE(reader->bytes.starts_with("HTTP/1.1 " + c.status)) << c.name << ": " << reader->bytes;
  }
  // The statuses alone would not show this: a refused request must not have reached the host
  // either.
  EXPECT_EQ(peer.connections(), 0);
}

TEST_F(BypassProxyTest, AnswersBadGatewayWithoutAUsableLink) {
  struct Case {
    std::string name;
    std::optional<unsigned> link;
  };
  // The two cases fail at different points: no link is refused in dial() before the name is
  // resolved, while the unknown index fails in the connection attempts until no address is left.
  for (const Case& c : std::vector<Case>{{"no physical network", std::nullopt}, {"a link that is gone", 999999u}}) {
    startProxy([link = c.link] { return link; });
    auto reader = send(connectTo("localhost", peer.port()) + authorized() + "\r\n");
    ASSERT_TRUE(executor.pumpUntil([&] { return reader->ended; }, 10s)) << c.name;
    EXPECT_TRUE(reader->bytes.starts_with("HTTP/1.1 502")) << c.name << ": " << reader->bytes;
  }
  EXPECT_EQ(peer.connections(), 0);
}

TEST_F(BypassProxyTest, ClosesASilentClientAfterTheHeadLimit) {
  startProxy();
  // An unfinished request line, so the client stays in the head state with its timer running.
  auto reader = send("CONNECT local");
  // The client side can be connected before the proxy has accepted it, and the head timer starts
  // only then.
  ASSERT_TRUE(executor.pumpUntil([&] { return proxy->clients() == 1; }, 10s));
  executor.advance(BypassProxy::kHeadLimit - 1s);
  // Lets pending socket events through, so a close that came too early would show in the next
  // check.
  executor.pumpIo(20ms);
  EXPECT_FALSE(reader->ended);
  // 9 seconds plus this one make the full kHeadLimit of 10.
  executor.advance(1s);
  ASSERT_TRUE(executor.pumpUntil([&] { return reader->ended; }, 10s));
  EXPECT_EQ(proxy->clients(), 0u);
}

// Stopping has to end a tunnel that is already piping and also keep new clients out.
TEST_F(BypassProxyTest, StopEndsTheTunnelsAndTheListener) {
  startProxy();
  // Kept for the second attempt below, which needs the number after the listener has closed.
  const std::uint16_t port = proxy->port();
  auto reader = send(connectTo("localhost", peer.port()) + authorized() + "\r\n");
  ASSERT_TRUE(executor.pumpUntil([&] { return reader->bytes.starts_with("HTTP/1.1 200"); }, 10s));
  proxy->stop();
  ASSERT_TRUE(executor.pumpUntil([&] { return reader->ended; }, 10s));
  auto again = net::TcpStream::connect(executor, {net::IpAddress::loopbackV4(), port}, 10s);
  ASSERT_TRUE(executor.pumpUntil([&] { return again.isReady(); }, 10s));
  // An error here means that nothing listens on the port any more.
  EXPECT_TRUE(again.hasError());
  again.ignore();
}

// Exercises the parser without sockets, on one odd but valid head and several malformed ones.
TEST(ConnectRequestTest, ReadsTheTargetAndTheCredentials) {
  const auto request = parseConnectHead(
      "connect [::1]:443 HTTP/1.1\r\nproxy-authorization:  Basic dTpz \r\n\r\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->host, "::1");
  EXPECT_EQ(request->port, 443);
  EXPECT_TRUE(request->authorizes("u", "s"));
  // One differing character in the secret is enough to fail.
  EXPECT_FALSE(request->authorizes("u", "t"));
  // In order: no port, port zero, a port above 65535, an unbracketed host with a colon, and a
  // protocol that is not HTTP/1.x.
  for (const char* head : {"CONNECT host HTTP/1.1\r\n\r\n", "CONNECT host:0 HTTP/1.1\r\n\r\n",
                           "CONNECT host:70000 HTTP/1.1\r\n\r\n", "CONNECT a:b:443 HTTP/1.1\r\n\r\n",
                           "CONNECT host:443 SPDY\r\n\r\n"}) {
    EXPECT_FALSE(parseConnectHead(head)) << head;
  }
}

}  // namespace
}  // namespace korvel::runner::bypass
