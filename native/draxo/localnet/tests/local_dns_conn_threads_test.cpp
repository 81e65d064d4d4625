#include "native/draxo/localnet/local_dns_conn.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/system_clock.h"
#include "native/draxo/localnet/local_net_router.h"
#include "native/draxo/localnet/tests/localnet_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace korvel::core::localnet {
namespace {

using namespace testing;
using runtime::testing::start;

constexpr std::size_t kFromTunnel = 1;
constexpr std::size_t kFromLocal = 2;
// Half of them local: no more than the router's 16 resolutions at once, so none falls back.
constexpr int kQueries = 2 * localDNSMaxInFlight;

asio::awaitable<ConnResult> dialTunnel(std::shared_ptr<runtime::SocketDialer> sockets, std::string address,
                                       runtime::CancelToken ctx) {
  auto conn = co_await sockets->dial(std::move(ctx), "udp", std::move(address));
  co_return conn;
}

asio::awaitable<LocalDial> dialResolver(std::shared_ptr<localNetworkRouter> r, TunnelDialFunc tunnel) {
  auto dialled = co_await r->dial(runtime::CancelToken::background(), "udp", std::string(kTunnelResolver), tunnel);
  co_return dialled;
}

asio::awaitable<bool> sendQuery(std::shared_ptr<runtime::Conn> conn, Wire query) {
  auto written = co_await conn->write(query);
  co_return written.ok();
}

// Reads `count` replies and answers them in the order they came.
asio::awaitable<std::vector<Wire>> readReplies(std::shared_ptr<runtime::Conn> conn, int count) {
  std::vector<Wire> replies;
  for (int i = 0; i < count; ++i) {
    auto reply = co_await conn->as<runtime::DatagramReader>()->readDatagram();
    if (!reply) break;
    replies.push_back(std::move(reply).value());
  }
  co_return replies;
}

// Queries written from many tasks at once on a real multi-threaded runtime, half answered
// by the private resolver and half through the tunnel, each reply reaching the reader once.
TEST(LocalDNSConnThreadsTest, ConcurrentQueriesEachGetTheirReply) {
  runtime::Runtime rt(time::SystemClock::instance(), {.threads = 4});
  LoopbackDnsServer tunnelServer, localServer;
  if (!tunnelServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_T", "127.0.0.4"), 0,
                          [](const Wire& q, bool) { return dnsReply(q, 0, false, kFromTunnel); }) ||
      !localServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_A", "127.0.0.2"), 0,
                         [](const Wire& q, bool) { return dnsReply(q, 0, false, kFromLocal); })) {
    KORVEL_PEER_UNAVAILABLE(tunnelServer.failure() + localServer.failure());
  }
  auto network = std::make_shared<TestNetwork>();
  network->servers = "192.168.1.1";
  auto physical = std::make_shared<LoopbackPhysical>(rt);
  physical->route("192.168.1.1:53", localServer.address());
  auto router = newLocalNetRouter(rt, network, physical);
  auto sockets = std::make_shared<runtime::SocketDialer>(rt);
  const std::string address = tunnelServer.address();
  TunnelDialFunc tunnel = [sockets, address](runtime::CancelToken ctx) { return dialTunnel(sockets, address, ctx); };
  auto dialled = start(rt, dialResolver(router, tunnel)).wait();
  ASSERT_TRUE(dialled && dialled->handled && dialled->conn.ok());
  auto conn = *dialled->conn;

  auto reading = start(rt, readReplies(conn, kQueries));
  std::vector<runtime::testing::Outcome<bool>> writes;
  std::map<std::uint16_t, Wire> expected;
  for (int i = 0; i < kQueries; ++i) {
    const auto id = static_cast<std::uint16_t>(0x100 + i);
    const bool local = i % 2 == 0;
    const Wire query = dnsQuery(id, local ? "printer" + std::to_string(i) : "host" + std::to_string(i) + ".example");
    expected[id] = dnsReply(query, 0, false, local ? kFromLocal : kFromTunnel);
    writes.push_back(start(rt, sendQuery(conn, query)));
  }
  for (auto& write : writes) EXPECT_EQ(write.wait(), std::optional<bool>(true));
  auto replies = reading.wait();
  ASSERT_TRUE(replies);
  ASSERT_EQ(replies->size(), static_cast<std::size_t>(kQueries));
  std::set<std::uint16_t> seen;
  for (const Wire& reply : *replies) {
    const std::uint16_t id = idOf(reply);
    EXPECT_TRUE(seen.insert(id).second) << "one reply per query";
    EXPECT_EQ(reply, expected[id]);
  }
  EXPECT_EQ(localServer.udpQueries(), kQueries / 2);
  (void)conn->close();
  tunnelServer.stop();
  localServer.stop();
}

}  // namespace
}  // namespace korvel::core::localnet
