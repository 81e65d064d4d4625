#include "app/services/lan_proxy/lan_proxy_hotspot_service.h"
#include "app/services/lan_proxy/proxy_request_head.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "platform/toolkit/io/net/tcp_stream.h"
#include "platform/toolkit/io/net/testing/echo_peer.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::io::net::IpAddress;
using toolkit::io::net::NetworkInterface;
using toolkit::io::net::SocketAddress;
using toolkit::io::net::TcpListener;
using toolkit::io::net::TcpStream;
using toolkit::io::net::testing::EchoPeer;

constexpr std::string_view kEstablished = "HTTP/1.1 200 Connection Established\r\n\r\n";

bool loopbackToo(const IpAddress& a) { return a.isLoopback(); }

// The proxy on 127.0.0.1 and a port the system chooses, reaching the tests' echo peers on
// loopback through a widened destination policy. Sockets are real; waits for them are in
// real time (pumpUntil), timers run on virtual time.
class LanProxyTest : public testing::AppLoopTest {
 protected:
  LanProxyTest() {
    LanProxyEnvironment environment;
    environment.executor = &executor;
    environment.listenAddress = IpAddress::loopbackV4();
    environment.preferredPort = 0;
    environment.listInterfaces = [this] { return interfaces; };
    environment.destinations = DestinationPolicy::widenedBy(loopbackToo);
    environment.ownAddresses = [this] { return ownAddresses; };
    LanProxyHotspotService::reset(std::move(environment));
  }
  ~LanProxyTest() override { LanProxyHotspotService::reset(); }

  bool pumpUntil(const std::function<bool()>& done) { return executor.pumpUntil(done, 10s); }
  template <class T>
  T awaitIo(toolkit::async::Future<T> f) {
    EXPECT_TRUE(pumpUntil([&] { return f.isReady(); }));
    return f.value();
  }

  void startProxy() {
    ASSERT_TRUE(awaitIo(LanProxyHotspotService::start()));
    proxy = {IpAddress::loopbackV4(), LanProxyHotspotService::boundPort()};
  }

  // A client of the proxy with everything it received and whether it was closed.
  struct Client {
    std::shared_ptr<TcpStream> stream;
    std::string received;
    bool ended = false;
  };
  // From 127.0.0.1, or from another loopback address standing for another device.
  std::shared_ptr<Client> connectClient(std::optional<IpAddress> from = std::nullopt) {
    auto client = std::make_shared<Client>();
    client->stream = from ? awaitIo(TcpStream::connectFrom(executor, {*from, 0}, proxy, 10s))
                          : awaitIo(TcpStream::connect(executor, proxy, 10s));
    std::weak_ptr<Client> weak = client;
    client->stream->listen(
        [weak](std::span<const std::uint8_t> b) {
          if (auto c = weak.lock()) c->received.append(reinterpret_cast<const char*>(b.data()), b.size());
        },
        [weak](std::error_code) {
          if (auto c = weak.lock()) c->ended = true;
        });
    return client;
  }
  void expectClosedWithNothing(const std::shared_ptr<Client>& client) {
    ASSERT_TRUE(pumpUntil([&] { return client->ended; }));
    EXPECT_EQ(client->received, "");
  }
  std::string connectLine(std::uint16_t port) {
    return "CONNECT 127.0.0.1:" + std::to_string(port) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  }

  std::vector<NetworkInterface> interfaces{{"lo", {IpAddress::loopbackV4()}},
                                           {"eth0", {*IpAddress::parse("192.168.1.20")}}};
  // This computer as the proxy sees it; the tests' echo peers on 127.0.0.1 are not part of it.
  std::vector<IpAddress> ownAddresses{*IpAddress::parse("192.168.1.20"), *IpAddress::parse("fe80::20")};
  SocketAddress proxy;
};

TEST_F(LanProxyTest, ConnectOpensATunnelToTheNamedPort) {
  EchoPeer peer(executor);
  startProxy();
  auto client = connectClient();
  client->stream->write(connectLine(peer.port()));
  ASSERT_TRUE(pumpUntil([&] { return client->received == kEstablished; }));
  client->stream->write("through the tunnel");
  ASSERT_TRUE(pumpUntil([&] { return client->received.size() == kEstablished.size() + 18; }));
  EXPECT_EQ(client->received.substr(kEstablished.size()), "through the tunnel");
  EXPECT_EQ(peer.received(), "through the tunnel");
  EXPECT_EQ(LanProxyHotspotService::connectionCount(), 1u);
}

TEST_F(LanProxyTest, BytesAfterTheConnectHeadReachTheTargetAfterTheReply) {
  EchoPeer peer(executor);
  startProxy();
  auto client = connectClient();
  client->stream->write(connectLine(peer.port()) + "early bytes");
  const std::string expected = std::string(kEstablished) + "early bytes";
  ASSERT_TRUE(pumpUntil([&] { return client->received == expected; }));
  EXPECT_EQ(peer.received(), "early bytes");
}

TEST_F(LanProxyTest, AHeadArrivingInPiecesIsReadOnce) {
  EchoPeer peer(executor);
  startProxy();
  auto client = connectClient();
  const std::string head = connectLine(peer.port());
  client->stream->write(head.substr(0, 9));
  executor.pumpIo(20ms);
  client->stream->write(head.substr(9) + "x");
  ASSERT_TRUE(pumpUntil([&] { return client->received == std::string(kEstablished) + "x"; }));
  EXPECT_EQ(peer.connections(), 1);
}

TEST_F(LanProxyTest, AnAbsoluteUriRequestIsForwardedUnchanged) {
  EchoPeer peer(executor);
  startProxy();
  auto client = connectClient();
  const std::string request = "GET http://127.0.0.1:" + std::to_string(peer.port()) +
                              "/status?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Odd: \xff\xfe\r\n\r\nbody";
  client->stream->write(request);
  ASSERT_TRUE(pumpUntil([&] { return peer.received().size() == request.size(); }));
  EXPECT_EQ(peer.received(), request);
  ASSERT_TRUE(pumpUntil([&] { return client->received == request; }));
}

TEST_F(LanProxyTest, TheTargetsLastBytesReachTheClientBeforeItIsClosed) {
  auto listener = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0});
  const std::string reply(3 * 1024 * 1024, 'r');
  std::shared_ptr<TcpStream> served;
  listener->start([&](std::shared_ptr<TcpStream> s) {
    served = s;
    s->write(reply);
    s->finish(30s);
  });
  startProxy();
  auto client = connectClient();
  client->stream->write(connectLine(listener->localAddress().port));
  ASSERT_TRUE(pumpUntil([&] { return client->ended; }));
  EXPECT_EQ(client->received.size(), kEstablished.size() + reply.size());
  EXPECT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == 0; }));
}

struct RefusedHead {
  const char* what;
  std::string bytes;
};

class LanProxyRefusalTest : public LanProxyTest, public ::testing::WithParamInterface<RefusedHead> {};

TEST_P(LanProxyRefusalTest, ClosesWithoutAnswering) {
  startProxy();
  auto client = connectClient();
  client->stream->write(GetParam().bytes);
  expectClosedWithNothing(client);
  EXPECT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Heads, LanProxyRefusalTest,
    ::testing::Values(RefusedHead{"a path without a host", "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
                      RefusedHead{"a single word", "HELLO\r\n\r\n"},
                      RefusedHead{"a head without an end beyond 16384 bytes",
                                  "GET http://127.0.0.1/ HTTP/1.1\r\nX: " + std::string(16400, 'a')},
                      RefusedHead{"a port out of range", "CONNECT 127.0.0.1:70000 HTTP/1.1\r\n\r\n"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(LanProxyTest, AHeadOfExactly16384BytesStillWaits) {
  startProxy();
  auto client = connectClient();
  client->stream->write(std::string(kMaxProxyHeadBytes, 'a'));
  executor.pumpIo(50ms);
  EXPECT_FALSE(client->ended);
  EXPECT_EQ(LanProxyHotspotService::connectionCount(), 1u);
}

TEST_F(LanProxyTest, TheStandardDestinationPolicyRefusesThisComputersLoopback) {
  EchoPeer peer(executor);
  LanProxyHotspotService::environment().destinations = DestinationPolicy();
  startProxy();
  auto client = connectClient();
  client->stream->write(connectLine(peer.port()));
  expectClosedWithNothing(client);
  auto plain = connectClient();
  plain->stream->write("GET http://localhost:" + std::to_string(peer.port()) + "/ HTTP/1.1\r\n\r\n");
  expectClosedWithNothing(plain);
  executor.pumpIo(20ms);
  EXPECT_EQ(peer.connections(), 0);
}

TEST_F(LanProxyTest, ATunnelToThisComputersOwnAddressesIsRefused) {
  // The proxy listens on 127.0.0.2, one of this computer's addresses: a client that names it
  // (as a console names the proxy's LAN address) would chain the proxy through itself.
  const IpAddress self = *IpAddress::parse("127.0.0.2");
  LanProxyHotspotService::environment().listenAddress = self;
  ownAddresses.push_back(self);
  ownAddresses.push_back(*IpAddress::parse("127.0.0.3"));
  EchoPeer peer(executor);
  startProxy();
  proxy.address = self;
  struct Case {
    const char* what;
    std::string head;
  };
  const std::string port = std::to_string(proxy.port);
  const std::vector<Case> cases = {
      {"its own listening address", "CONNECT 127.0.0.2:" + port + " HTTP/1.1\r\n\r\n"},
      {"another of its addresses", "CONNECT 127.0.0.3:" + port + " HTTP/1.1\r\n\r\n"},
      {"its IPv6 address", "CONNECT [fe80::20]:" + port + " HTTP/1.1\r\n\r\n"},
      {"a plain request to itself", "GET http://127.0.0.2:" + port + "/ HTTP/1.1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto client = connectClient();
    client->stream->write(c.head);
    expectClosedWithNothing(client);
  }
  EXPECT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == 0; }));
  // Elsewhere on loopback (the widened test policy) the proxy still connects.
  auto client = connectClient();
  client->stream->write(connectLine(peer.port()));
  ASSERT_TRUE(pumpUntil([&] { return client->received == kEstablished; }));
}

TEST_F(LanProxyTest, AHeadNotCompletedInTimeIsClosed) {
  startProxy();
  const auto limit = LanProxyHotspotService::environment().headTimeout;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"half an HTTP head", "GET http://127.0.0.1/ HTTP/1.1\r\nHost: 127"},
      {"a SOCKS greeting without its request", std::string("\x05\x01\x00", 3)},
      {"nothing at all", ""},
  };
  std::vector<std::shared_ptr<Client>> clients;
  for (const Case& c : cases) {
    clients.push_back(connectClient());
    if (!c.bytes.empty()) clients.back()->stream->write(c.bytes);
  }
  ASSERT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == cases.size(); }));
  executor.pumpIo(20ms);
  executor.advance(limit - 1ms);
  executor.pumpIo(20ms);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(clients[i]->ended) << cases[i].what;
  executor.advance(1ms);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(pumpUntil([&] { return clients[i]->ended; })) << cases[i].what;
  }
  EXPECT_EQ(LanProxyHotspotService::connectionCount(), 0u);
}

TEST_F(LanProxyTest, ClientsPastTheConnectionCapsAreClosedAtOnce) {
  EchoPeer peer(executor);
  struct Case {
    const char* what;
    std::size_t perClient;
    std::size_t total;
    std::size_t headsPerClient;
    // The places are held by established tunnels (else by heads not yet sent).
    bool tunnels;
  };
  // A proxy full of tunnels has no head to close for a newcomer: it is refused.
  const std::vector<Case> cases = {{"per client", 3, 100, 100, false},
                                   {"in total", 100, 3, 100, true},
                                   {"heads per client", 100, 100, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LanProxyHotspotService::reset(LanProxyHotspotService::environment());
    LanProxyHotspotService::environment().maxConnectionsPerClient = c.perClient;
    LanProxyHotspotService::environment().maxConnections = c.total;
    LanProxyHotspotService::environment().maxHeadsPerClient = c.headsPerClient;
    startProxy();
    std::vector<std::shared_ptr<Client>> held;
    for (int i = 0; i < 3; ++i) {
      held.push_back(connectClient());
      if (!c.tunnels) continue;
      held.back()->stream->write(connectLine(peer.port()));
      ASSERT_TRUE(pumpUntil([&] { return held.back()->received == kEstablished; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == 3; }));
    auto refused = connectClient();
    expectClosedWithNothing(refused);
    EXPECT_EQ(LanProxyHotspotService::connectionCount(), 3u);
    // A place that comes free is taken again.
    held.front()->stream->close();
    ASSERT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == 2; }));
    auto again = connectClient();
    ASSERT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == 3; }));
    executor.pumpIo(20ms);
    EXPECT_FALSE(again->ended);
  }
}

// Four other devices of the network, and the one that asks properly.
const std::vector<IpAddress> kHostile{*IpAddress::parse("127.0.0.2"), *IpAddress::parse("127.0.0.3"),
                                      *IpAddress::parse("127.0.0.4"), *IpAddress::parse("127.0.0.5")};
const IpAddress kDevice = *IpAddress::parse("127.0.0.9");

// A head that never ends, sent a byte at a time.
constexpr std::string_view kEndlessHead = "CONNECT 127.0.0.1:9 HTTP/1.1\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

TEST_F(LanProxyTest, SlowHeadsOfManyClientsDoNotLockOutADeviceThatAsksProperly) {
  EchoPeer peer(executor);
  startProxy();
  const LanProxyEnvironment& limits = LanProxyHotspotService::environment();
  struct Case {
    const char* what;
    std::string firstBytes;
  };
  const std::vector<Case> cases = {{"heads sent byte by byte", "C"}, {"heads never begun", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each address tries its whole share of connections, all with heads that do not end.
    std::vector<std::shared_ptr<Client>> hostile;
    for (const IpAddress& from : kHostile) {
      for (std::size_t i = 0; i < limits.maxConnectionsPerClient; ++i) {
        hostile.push_back(connectClient(from));
        if (!c.firstBytes.empty()) hostile.back()->stream->write(c.firstBytes);
      }
    }
    const auto live = [&] {
      return std::count_if(hostile.begin(), hostile.end(), [](const auto& h) { return !h->ended; });
    };
    // Heads count against their own share: each address keeps only its share of them.
    const auto kept = static_cast<std::ptrdiff_t>(kHostile.size() * limits.maxHeadsPerClient);
    ASSERT_TRUE(pumpUntil([&] { return live() == kept; })) << live();
    EXPECT_EQ(LanProxyHotspotService::headCount(), static_cast<std::size_t>(kept));
    EXPECT_EQ(static_cast<std::size_t>(kept), limits.maxHeads) << "the heads' share in all is full";

    // The device gets its tunnel at once, with no time passing.
    auto device = connectClient(kDevice);
    device->stream->write(connectLine(peer.port()));
    ASSERT_TRUE(pumpUntil([&] { return device->received == kEstablished || device->ended; }));
    EXPECT_EQ(device->received, kEstablished);
    // One head made room for it.
    ASSERT_TRUE(pumpUntil([&] { return live() == kept - 1; })) << live();
    EXPECT_EQ(LanProxyHotspotService::headCount(), static_cast<std::size_t>(kept - 1));
    device->stream->close();
    for (auto& h : hostile) h->stream->close();
    ASSERT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == 0; }));
  }
}

TEST_F(LanProxyTest, TheHeadSilentLongestMakesRoomAndTunnelsNeverDo) {
  EchoPeer peer(executor);
  LanProxyHotspotService::environment().maxConnections = 5;
  startProxy();
  const auto tunnelFrom = [&](const IpAddress& from) {
    auto client = connectClient(from);
    client->stream->write(connectLine(peer.port()));
    EXPECT_TRUE(pumpUntil([&] { return client->received == kEstablished; }));
    return client;
  };
  // Two tunnels, then three heads begun as SOCKS greetings. The first and the last go on
  // a second later (their greeting is answered: the proxy has heard them); the middle one,
  // neither the first nor the last accepted, falls silent.
  std::vector<std::shared_ptr<Client>> tunnels{tunnelFrom(kHostile[0]), tunnelFrom(kHostile[0])};
  std::vector<std::shared_ptr<Client>> heads;
  for (int i = 0; i < 3; ++i) {
    heads.push_back(connectClient(kHostile[1]));
    heads.back()->stream->write(std::string("\x05\x01", 2));
  }
  ASSERT_TRUE(pumpUntil([&] { return LanProxyHotspotService::headCount() == 3; }));
  executor.advance(1s);
  for (int i : {0, 2}) heads[i]->stream->write(std::string("\x00", 1));
  ASSERT_TRUE(pumpUntil([&] { return heads[0]->received.size() == 2 && heads[2]->received.size() == 2; }));
  EXPECT_EQ(LanProxyHotspotService::headCount(), 3u);

  struct Step {
    const char* what;
    std::size_t closedHead;
  };
  // Each new device finds the proxy full: the silent head goes first, then the earlier
  // accepted of the two heard at the same moment; the tunnels stay.
  for (const Step& step : {Step{"the silent head", 1}, Step{"the earlier of two heard together", 0}}) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(LanProxyHotspotService::connectionCount(), 5u);
    tunnels.push_back(tunnelFrom(kDevice));
    ASSERT_TRUE(pumpUntil([&] { return heads[step.closedHead]->ended; }));
    EXPECT_EQ(heads[step.closedHead]->received.size(), step.closedHead == 1 ? 0u : 2u);
  }
  EXPECT_FALSE(heads[2]->ended);

  // With every place a tunnel, a newcomer is refused.
  heads[2]->stream->close();
  ASSERT_TRUE(pumpUntil([&] { return LanProxyHotspotService::connectionCount() == 4; }));
  tunnels.push_back(tunnelFrom(kDevice));
  EXPECT_EQ(LanProxyHotspotService::headCount(), 0u);
  expectClosedWithNothing(connectClient(kDevice));
  executor.pumpIo(20ms);
  for (const auto& t : tunnels) EXPECT_FALSE(t->ended);
  EXPECT_EQ(LanProxyHotspotService::connectionCount(), 5u);
}

TEST_F(LanProxyTest, UnderSlowHeadsThatComeBackEveryConnectOfADeviceGetsThrough) {
  // Four addresses keep their whole share of connections open with heads sent a byte a
  // second, and open a new one for each that is closed; the device asks for a tunnel once a
  // second for 30 s.
  EchoPeer peer(executor);
  startProxy();
  const std::size_t share = LanProxyHotspotService::environment().maxConnectionsPerClient;
  struct Slow {
    std::shared_ptr<Client> client;
    std::size_t sent = 0;
  };
  std::vector<std::vector<Slow>> hostile(kHostile.size());
  int through = 0;
  constexpr int kAttempts = 30;
  for (int second = 0; second < kAttempts; ++second) {
    for (std::size_t a = 0; a < kHostile.size(); ++a) {
      std::erase_if(hostile[a], [](const Slow& s) { return s.client->ended; });
      for (Slow& slow : hostile[a]) {
        slow.client->stream->write(kEndlessHead.substr(slow.sent % kEndlessHead.size(), 1));
        ++slow.sent;
      }
      while (hostile[a].size() < share) {
        hostile[a].push_back({connectClient(kHostile[a])});
        hostile[a].back().client->stream->write(kEndlessHead.substr(0, 1));
        hostile[a].back().sent = 1;
      }
    }
    auto device = connectClient(kDevice);
    device->stream->write(connectLine(peer.port()));
    ASSERT_TRUE(pumpUntil([&] { return device->received == kEstablished || device->ended; }));
    if (device->received == kEstablished) ++through;
    device->stream->close();
    executor.advance(1s);
  }
  EXPECT_EQ(through, kAttempts);
}

TEST_F(LanProxyTest, ClientsOutsideTheClientPolicyAreClosedAtOnce) {
  EchoPeer peer(executor);
  std::vector<std::string> asked;
  LanProxyHotspotService::environment().acceptClient = [&](const IpAddress& a) {
    asked.push_back(a.toString());
    return false;
  };
  startProxy();
  auto client = connectClient();
  client->stream->write(connectLine(peer.port()));
  expectClosedWithNothing(client);
  EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(peer.connections(), 0);
}

TEST_F(LanProxyTest, ATargetThatDoesNotAnswerIsGivenUpAfterTenSeconds) {
  // A listener whose accept queue is full drops further handshakes.
  auto full = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0}, /*backlog=*/0);
  std::vector<toolkit::async::Future<std::shared_ptr<TcpStream>>> fillers;
  for (int i = 0; i < 4; ++i) fillers.push_back(TcpStream::connect(executor, full->localAddress(), 1h));
  executor.pumpIo(100ms);
  auto probe = TcpStream::connect(executor, full->localAddress(), 1h);
  executor.pumpIo(100ms);
  const bool hangs = !probe.isReady();
  probe.ignore();
  for (auto& f : fillers) f.ignore();
  if (!hangs) GTEST_SKIP() << "this kernel completed a handshake with a full accept queue";

  startProxy();
  auto client = connectClient();
  client->stream->write(connectLine(full->localAddress().port));
  executor.pumpIo(100ms);
  executor.advance(9s);
  executor.pumpIo(20ms);
  EXPECT_FALSE(client->ended);
  executor.advance(1s);
  expectClosedWithNothing(client);
}

TEST_F(LanProxyTest, TheSocksGreetingIsAnsweredAndAnHttpHeadMayFollow) {
  EchoPeer peer(executor);
  startProxy();
  auto client = connectClient();
  client->stream->write(std::string("\x05\x02\x00\x02", 4) + connectLine(peer.port()) + "after");
  const std::string expected = std::string("\x05\x00", 2) + std::string(kEstablished) + "after";
  ASSERT_TRUE(pumpUntil([&] { return client->received == expected; }));
  EXPECT_EQ(peer.received(), "after");
}

TEST_F(LanProxyTest, AGreetingInPiecesWaitsForItsMethods) {
  startProxy();
  auto client = connectClient();
  client->stream->write(std::string("\x05", 1));
  executor.pumpIo(20ms);
  client->stream->write(std::string("\x03\x00", 2));
  executor.pumpIo(20ms);
  EXPECT_EQ(client->received, "");
  client->stream->write(std::string("\x01\x02", 2));
  ASSERT_TRUE(pumpUntil([&] { return client->received.size() == 2; }));
  EXPECT_EQ(client->received, std::string("\x05\x00", 2));
}

std::string socksConnect(std::uint16_t port) {
  std::string request("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
  request += static_cast<char>(port >> 8);
  request += static_cast<char>(port & 0xff);
  return request;
}

TEST_F(LanProxyTest, ASocksConnectRequestOpensATunnel) {
  EchoPeer peer(executor);
  startProxy();
  auto client = connectClient();
  client->stream->write(std::string("\x05\x01\x00", 3));
  ASSERT_TRUE(pumpUntil([&] { return client->received.size() == 2; }));
  client->stream->write(socksConnect(peer.port()) + "ping");
  const std::string expected = std::string("\x05\x00", 2) + std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10) + "ping";
  ASSERT_TRUE(pumpUntil([&] { return client->received == expected; }));
  EXPECT_EQ(peer.received(), "ping");
}

TEST_F(LanProxyTest, ASocksRequestToARefusedDestinationIsToldSo) {
  EchoPeer peer(executor);
  LanProxyHotspotService::environment().destinations = DestinationPolicy();
  startProxy();
  auto client = connectClient();
  client->stream->write(std::string("\x05\x01\x00", 3) + socksConnect(peer.port()));
  ASSERT_TRUE(pumpUntil([&] { return client->ended; }));
  EXPECT_EQ(client->received, std::string("\x05\x00", 2) + std::string("\x05\x02\x00\x01\x00\x00\x00\x00\x00\x00", 10));
  EXPECT_EQ(peer.connections(), 0);
}

TEST_F(LanProxyTest, StartWritesItsPreferencesAndStopClosesOnlyTheListener) {
  EchoPeer peer(executor);
  startProxy();
  auto prefs = awaitIo(Preferences::getInstance());
  EXPECT_EQ(prefs->getBool(LanProxyHotspotService::kEnabledKey), true);
  EXPECT_EQ(prefs->getInt(LanProxyHotspotService::kPortKey), LanProxyHotspotService::boundPort());
  EXPECT_TRUE(awaitIo(LanProxyHotspotService::start())) << "a second start finds it running";

  auto client = connectClient();
  client->stream->write(connectLine(peer.port()));
  ASSERT_TRUE(pumpUntil([&] { return client->received == kEstablished; }));
  awaitIo(LanProxyHotspotService::stop());
  EXPECT_FALSE(LanProxyHotspotService::isRunning());
  EXPECT_EQ(prefs->getBool(LanProxyHotspotService::kEnabledKey), false);

  client->stream->write("still here");
  ASSERT_TRUE(pumpUntil([&] { return peer.received() == "still here"; }));
  auto refused = TcpStream::connect(executor, proxy, 10s);
  ASSERT_TRUE(pumpUntil([&] { return refused.isReady(); }));
  EXPECT_TRUE(refused.hasError());
}

TEST_F(LanProxyTest, WithThePreferredPortTakenTheSystemChoosesOne) {
  auto taken = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0});
  LanProxyHotspotService::environment().preferredPort = taken->localAddress().port;
  startProxy();
  EXPECT_NE(LanProxyHotspotService::boundPort(), taken->localAddress().port);
  EXPECT_NE(LanProxyHotspotService::boundPort(), 0);
  EXPECT_EQ(LanProxyHotspotService::proxyAddress(),
            "192.168.1.20:" + std::to_string(LanProxyHotspotService::boundPort()));
}

TEST_F(LanProxyTest, AStartThatCannotListenAnswersFalseAndLogs) {
  // An address of no interface here cannot be bound on any port.
  LanProxyHotspotService::environment().listenAddress = *IpAddress::parse("192.0.2.77");
  EXPECT_FALSE(awaitIo(LanProxyHotspotService::start()));
  EXPECT_FALSE(LanProxyHotspotService::isRunning());
  bool logged = false;
  for (const auto& line : logs.formatted()) logged = logged || line.find("LanProxyHotspotService.start error: ") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(LanProxyTest, WithoutAnyLanAddressTheAddressIsNone) {
  interfaces = {{"lo", {IpAddress::loopbackV4()}}};
  EXPECT_EQ(awaitIo(LanProxyHotspotService::detectLanIp()), std::nullopt);
  EXPECT_EQ(LanProxyHotspotService::proxyAddress(), std::nullopt);
}

TEST_F(LanProxyTest, AFailedListingKeepsTheLastAddress) {
  EXPECT_EQ(awaitIo(LanProxyHotspotService::detectLanIp()), "192.168.1.20");
  LanProxyHotspotService::environment().listInterfaces = []() -> std::vector<NetworkInterface> {
    throw std::runtime_error("no interfaces today");
  };
  EXPECT_EQ(awaitIo(LanProxyHotspotService::detectLanIp()), "192.168.1.20");
  interfaces.clear();
  LanProxyHotspotService::environment().listInterfaces = [this] { return interfaces; };
  EXPECT_EQ(awaitIo(LanProxyHotspotService::detectLanIp()), "192.168.1.20");
  EXPECT_EQ(LanProxyHotspotService::proxyAddress(), "192.168.1.20:8080");
}

}  // namespace
}  // namespace korvel::app
