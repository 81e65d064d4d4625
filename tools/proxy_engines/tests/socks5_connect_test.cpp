/*
 * Runs the client side of the SOCKS5 exchange against a scripted proxy, with no real network. Each
 * case makes a runtime pipe, spawns playProxy on its second end, and runs dialThrough or
 * socks5Request on the first end until it finishes. The proxy records what it received in a shared
 * Seen, and the test compares that, together with the client's result, with what it expects. Seen
 * is filled before the matching answer is written, so once the client has its result the test can
 * read those fields without a lock.
 */
#include "tools/proxy_engines/socks5_connect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"

namespace korvel::tools::proxy_engines {
namespace {

using runtime::Conn;

std::vector<std::byte> bytesOf(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

std::vector<std::byte> textBytes(std::string_view text) {
  std::vector<std::byte> out;
  for (char c : text) out.push_back(static_cast<std::byte>(c));
  return out;
}

// A read may deliver only part of what was asked, so this loops until count bytes are there. Bytes
// that come along with an error are still counted, and the result is cut to what arrived, so a
// short stream shows up as a mismatch and not as trailing zeros.
asio::awaitable<std::vector<std::byte>> readCount(std::shared_ptr<Conn> conn, std::size_t count) {
  std::vector<std::byte> out(count);
  std::size_t got = 0;
  while (got < count) {
    auto r = co_await conn->read(std::span<std::byte>(out).subspan(got));
    got += r.bytes;
    if (r.error) break;
  }
  out.resize(got);
  co_return out;
}

// The proxy's side: reads the greeting and the request as the client sends them, answers
// with `choice` and then `reply` (each empty: the proxy closes instead), then sends "DATA".
struct ProxyScript {
  std::vector<std::byte> choice;
  std::vector<std::byte> reply;
};

struct Seen {
  std::vector<std::byte> greeting;
  std::vector<std::byte> request;
};

// requestSize comes from the caller because requests differ in length: 10 bytes for an IPv4
// destination, 22 for IPv6. Parameters are taken by value, since a spawned coroutine can outlive
// the caller's temporaries.
asio::awaitable<void> playProxy(std::shared_ptr<Conn> conn, ProxyScript script, std::size_t requestSize,
                                std::shared_ptr<Seen> seen) {
  // Three bytes: the version, a method count of one, and that method.
  seen->greeting = co_await readCount(conn, 3);
  if (script.choice.empty()) {
    (void)conn->close();
    co_return;
  }
  (void)co_await conn->write(script.choice);
  // An empty reply is for cases where the client gives up on the chosen method, so no request is
  // awaited and seen->request stays empty.
  if (script.reply.empty()) {
    (void)conn->close();
    co_return;
  }
  seen->request = co_await readCount(conn, requestSize);
  (void)co_await conn->write(script.reply);
  (void)co_await conn->write(textBytes("DATA"));
  (void)conn->close();
}

struct Outcome {
  bool connected = false;
  std::string error;
  bool refused = false;
  std::vector<std::byte> after;  // what the client read after the exchange
};

asio::awaitable<Outcome> dialThrough(std::shared_ptr<Conn> conn, SocksDestination destination) {
  Outcome out;
  auto asking = socks5Connect(conn, destination);
  auto result = co_await std::move(asking);
  if (!result) {
    out.error = result.error().message();
    // Kept apart from the message so that a case can tell reply code 5, connection refused, from
    // other failures such as code 1.
    out.refused = runtime::is(result.error(), runtime::ErrorKind::refused);
    co_return out;
  }
  out.connected = true;
  // Reads as many bytes as "DATA" has. If the client had stopped short in the reply, its remaining
  // bytes would come first here; if it had read too far, part of "DATA" would be gone.
  out.after = co_await readCount(*result, 4);
  co_return out;
}

struct Case {
  const char* name;
  SocksDestination destination;
  ProxyScript script;
  bool connected;
  bool refused;
};

TEST(Socks5ConnectTest, TheExchangeAsTheProxyAnswersIt) {
  const auto v4 = SocksDestination{.address = netstack::IpAddress::v4(192, 0, 2, 7), .port = 443};
  const auto v6 = SocksDestination{.address = *netstack::IpAddress::parse("2001:db8::1"), .port = 8443};
  // The reply's length depends on its address type: 10 bytes for IPv4, 22 for IPv6, and for a name
  // 4 + 1 + its length + 2, so 11 for "host". A method answer of 2 asks for a user name and
  // password, and 0xff accepts no method; both end the exchange before a request.
  const std::vector<Case> cases{
      {"bound IPv4", v4, {bytesOf({5, 0}), bytesOf({5, 0, 0, 1, 127, 0, 0, 1, 0x1f, 0x90})}, true, false},
      {"bound IPv6", v6,
       {bytesOf({5, 0}), bytesOf({5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 80})}, true, false},
      {"bound name", v4, {bytesOf({5, 0}), bytesOf({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0, 80})}, true, false},
      {"authentication asked", v4, {bytesOf({5, 2}), {}}, false, false},
      {"no acceptable method", v4, {bytesOf({5, 0xff}), {}}, false, false},
      {"version 4 answer", v4, {bytesOf({4, 0}), {}}, false, false},
      {"connection refused", v4, {bytesOf({5, 0}), bytesOf({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}, false, true},
      {"general failure", v4, {bytesOf({5, 0}), bytesOf({5, 1, 0, 1, 0, 0, 0, 0, 0, 0})}, false, false},
      {"unknown bound type", v4, {bytesOf({5, 0}), bytesOf({5, 0, 0, 9, 0, 0})}, false, false},
      {"closed after the greeting", v4, {{}, {}}, false, false},
  };
  runtime::Runtime rt(time::SystemClock::instance(), {.threads = 2});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pipe = runtime::makePipe(rt);
    auto seen = std::make_shared<Seen>();
    rt.spawn(playProxy(pipe.second, c.script, socks5ConnectRequest(c.destination).size(), seen));
    const Outcome outcome = runtime::runBlocking(rt, dialThrough(pipe.first, c.destination));
    EXPECT_EQ(outcome.connected, c.connected) << outcome.error;
    EXPECT_EQ(outcome.refused, c.refused) << outcome.error;
    EXPECT_EQ(seen->greeting, socks5Greeting());
    // Failing cases may end before any request is sent, so the request is compared only after a
    // success.
    if (c.connected) {
      EXPECT_EQ(seen->request, socks5ConnectRequest(c.destination));
      EXPECT_EQ(outcome.after, textBytes("DATA")) << "the bound address is read whole, and nothing more";
    }
  }
}

// 0x1234 has two different bytes, so a swapped port could not pass; 80 also shows that the leading
// zero byte is kept.
TEST(Socks5ConnectTest, RequestsCarryTheAddressAndPortInNetworkOrder) {
  EXPECT_EQ(socks5ConnectRequest({.address = netstack::IpAddress::v4(10, 1, 2, 3), .port = 0x1234}),
            bytesOf({5, 1, 0, 1, 10, 1, 2, 3, 0x12, 0x34}));
  EXPECT_EQ(socks5ConnectRequest({.address = *netstack::IpAddress::parse("::1"), .port = 80}),
            bytesOf({5, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 80}));
}

// A UDP association: the reply's bound address is the relay the datagrams go to.
TEST(Socks5ConnectTest, AnAssociationAnswersTheRelaysAddress) {
  EXPECT_EQ(socks5UdpAssociateRequest(), bytesOf({5, 3, 0, 1, 0, 0, 0, 0, 0, 0}));
  struct Association {
    const char* name;
    std::vector<std::byte> reply;
    std::optional<std::string> relay;  // "address:port"; nullopt: named by host name
  };
  // The port is big-endian: 0xc3, 0x50 is 195 * 256 + 80 = 50000.
  const std::vector<Association> cases{
      {"IPv4 relay", bytesOf({5, 0, 0, 1, 127, 0, 0, 1, 0xc3, 0x50}), "127.0.0.1:50000"},
      {"IPv6 relay", bytesOf({5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 53}), "[::1]:53"},
      {"relay by name", bytesOf({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0, 80}), std::nullopt},
  };
  runtime::Runtime rt(time::SystemClock::instance(), {.threads = 2});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pipe = runtime::makePipe(rt);
    auto seen = std::make_shared<Seen>();
    rt.spawn(playProxy(pipe.second, {bytesOf({5, 0}), c.reply}, socks5UdpAssociateRequest().size(), seen));
    const auto bound = runtime::runBlocking(rt, socks5Request(pipe.first, socks5UdpAssociateRequest()));
    ASSERT_TRUE(bound) << bound.error().message();
    EXPECT_EQ(seen->request, socks5UdpAssociateRequest());
    // There are two layers: the outer result tells whether the exchange succeeded, the inner
    // optional whether the relay was given as an address. A relay given by name is a success
    // without an address. Asserting equality first also makes it sound to dereference c.relay
    // below.
    ASSERT_EQ(bound->has_value(), c.relay.has_value());
    if (*bound) {
      EXPECT_EQ(netstack::joinAddressPort((*bound)->address, (*bound)->port), *c.relay);
    }
  }
}

}  // namespace
}  // namespace korvel::tools::proxy_engines
