/*
 * Sends 40 queries to the relay in a single write, on a runtime with four threads and the system
 * clock, and checks that each gets the reply its own route gives. Names under corp.lan belong to
 * the override resolver and the others to the tunnel, both played by loopback servers. The
 * expected replies are built along with the queries, and a reader cuts the relay's byte stream
 * back into messages to compare with them.
 */
#include "native/draxo/localnet/split_tcp_dns.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/system_clock.h"
#include "native/draxo/localnet/local_net_router.h"
#include "native/draxo/localnet/tests/localnet_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace korvel::core::localnet {
namespace {

using namespace testing;
using runtime::testing::start;

constexpr std::size_t kFromTunnel = 1;
constexpr std::size_t kFromOverride = 3;
// Kept a multiple of 20, because one query in twenty is an override and the check at the end
// divides by 20: i = 0 and i = 20 make 2 overrides, leaving 38 for the tunnel.
constexpr int kQueries = 40;

Wire frameOf(const Wire& message) {
  Wire frame = {std::byte(message.size() >> 8), std::byte(message.size() & 0xFF)};
  frame.insert(frame.end(), message.begin(), message.end());
  return frame;
}

asio::awaitable<ConnResult> dialTunnel(std::shared_ptr<runtime::SocketDialer> sockets, std::string address,
                                       runtime::CancelToken ctx, std::string, std::string) {
  auto conn = co_await sockets->dial(std::move(ctx), "tcp", std::move(address));
  co_return conn;
}

asio::awaitable<bool> writeAll(std::shared_ptr<runtime::Conn> conn, Wire bytes) {
  auto written = co_await conn->write(bytes);
  co_return written.ok();
}

asio::awaitable<std::vector<Wire>> readFrames(std::shared_ptr<runtime::Conn> conn, int count) {
  std::vector<Wire> frames;
  Wire pending;
  std::vector<std::byte> buffer(4096);
  while (static_cast<int>(frames.size()) < count) {
    auto read = co_await conn->read(buffer);
    if (read.error) break;
    pending.insert(pending.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.bytes));
    while (pending.size() >= 2) {
      const std::size_t size = (std::to_integer<std::size_t>(pending[0]) << 8) | std::to_integer<std::size_t>(pending[1]);
      // A read may end inside a frame. With 45 bytes pending and a prefix of 00 1D, the first 31
      // are taken out; if the next prefix is 00 1D too, the 14 left are short of 31 and wait for
      // the next read.
      if (pending.size() < size + 2) break;
      frames.emplace_back(pending.begin() + 2, pending.begin() + 2 + static_cast<std::ptrdiff_t>(size));
      pending.erase(pending.begin(), pending.begin() + 2 + static_cast<std::ptrdiff_t>(size));
    }
  }
  co_return frames;
}

// Pipelined queries on a real multi-threaded runtime: forwarded ones share the tunnel
// connection, override ones go to their resolver, and every query gets exactly its reply.
TEST(SplitTCPDNSThreadsTest, PipelinedQueriesEachGetTheirReply) {
  runtime::Runtime rt(time::SystemClock::instance(), {.threads = 4});
  LoopbackDnsServer tunnelServer, overrideServer;
  if (!tunnelServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_T", "127.0.0.4"), 0,
                          [](const Wire& q, bool) { return dnsReply(q, 0, false, kFromTunnel); }) ||
      !overrideServer.start(loopbackHost("KORVEL_LOCALNET_TEST_HOST_B", "127.0.0.3"), 0,
                            [](const Wire& q, bool) { return dnsReply(q, 0, false, kFromOverride); })) {
    KORVEL_PEER_UNAVAILABLE(tunnelServer.failure() + overrideServer.failure());
  }
  auto physical = std::make_shared<LoopbackPhysical>(rt);
  physical->route("192.168.1.53:53", overrideServer.address());
  auto source = std::make_shared<configuredLocalNetwork>(std::make_shared<TestNetwork>(),
                                                         R"([{"domain":"corp.lan","resolvers":["192.168.1.53"]}])");
  splitDNSAccess access;
  // An empty answer without an error passes every query on, so the replies come from the two
  // servers alone.
  access.localDNSAnswer = [](std::span<const std::byte>) { return runtime::Result<std::optional<DnsBytes>>(std::nullopt); };
  access.localNet = newLocalNetRouter(rt, source, physical);
  auto sockets = std::make_shared<runtime::SocketDialer>(rt);
  const std::string address = tunnelServer.address();
  access.vpnDial = [sockets, address](runtime::CancelToken ctx, std::string n, std::string a) {
    return dialTunnel(sockets, address, std::move(ctx), std::move(n), std::move(a));
  };
  auto relay = newSplitTCPDNS(rt, std::move(access));

  // Two override queries in all, so both always find a free resolution slot.
  std::map<std::uint16_t, Wire> expected;
  Wire stream;
  for (int i = 0; i < kQueries; ++i) {
    const auto id = static_cast<std::uint16_t>(0x400 + i);
    const bool override = i % 20 == 0;
    const Wire query = dnsQuery(id, override ? "h" + std::to_string(i) + ".corp.lan" : "h" + std::to_string(i) + ".example");
    expected[id] = dnsReply(query, 0, false, override ? kFromOverride : kFromTunnel);
    const Wire frame = frameOf(query);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  // The reader starts before the write, so replies are drained while queries are still going in.
  auto reading = start(rt, readFrames(relay, kQueries));
  EXPECT_EQ(start(rt, writeAll(relay, stream)).wait(), std::optional<bool>(true));
  auto frames = reading.wait();
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), static_cast<std::size_t>(kQueries));
  // Replies may come back in another order than the queries, so they are matched by id. With the
  // count already checked, a duplicate shows up here: 40 frames with one id repeated leave at most
  // 39 entries.
  std::map<std::uint16_t, Wire> got;
  for (const Wire& reply : *frames) got[idOf(reply)] = reply;
  EXPECT_EQ(got, expected);
  EXPECT_EQ(tunnelServer.tcpConnections(), 1);
  EXPECT_EQ(overrideServer.udpQueries(), kQueries / 20);
  (void)relay->close();
  tunnelServer.stop();
  overrideServer.stop();
}

}  // namespace
}  // namespace korvel::core::localnet
