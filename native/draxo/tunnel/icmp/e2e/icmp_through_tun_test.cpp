// ICMP echo end to end: the kernel inside a network namespace pings addresses routed into
// a TUN device; the tunnel relays each echo over a protocol-1 carrier pool to the test
// node (under the test sshd), which answers it, and the rebuilt reply reaches the pinging
// socket.

#include "lib/netstack/e2e/e2e_fixture.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/sshcarrier/p1pool/tests/node_pool.h"
#include "native/draxo/tunnel/e2e/tun_adapter_side.h"
#include "native/draxo/tunnel/tunnel.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

namespace korvel::core::tunnel::e2e {
namespace {

using namespace std::chrono_literals;
using netstack::IpAddress;
using netstack::e2e::eventually;
using netstack::e2e::socketAddress;

class PingsThroughTheTunnel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = testing::draxo_node::DraxoNodePeer::start(testing::draxo_node::NodeSettings{}, whyNot);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
    auto side = TunAdapterSide::create();
    if (!side) KORVEL_PEER_UNAVAILABLE("namespace with a TUN device: " + side.error().message());
    adapter = std::move(*side);
    rt = std::make_unique<runtime::Runtime>(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 4});
    auto dial = pools::testing::nodeSlotDial(*rt, *peer);
    ASSERT_TRUE(dial) << dial.error();
    auto made = runtime::runBlocking(*rt, pools::newPoolWithStartupTimeout(*rt, ctx.token, 2, *dial, 20s));
    ASSERT_TRUE(made) << made.error();
    pool = *made;
    auto tunnelMade = Tunnel::newTunnel(*rt, ctx.token, pool, *adapter, [p = pool] { p->Close(); });
    ASSERT_TRUE(tunnelMade) << tunnelMade.error();
    tunnel = *tunnelMade;
    adapter->start(tunnel);
  }

  void TearDown() override {
    for (int fd : fds) ::close(fd);
    if (tunnel) {
      adapter->stop();
      tunnel->Stop();
      // Every echo flow gives its slot back once its tasks ended.
      EXPECT_TRUE(eventually([&] { return tunnel->icmpEcho()->owned() == 0; }));
      EXPECT_TRUE(eventually([&] { return tunnel->slots().live() == 0; }));
    }
    if (pool) pool->Close();
    ctx.cancel();
    tunnel.reset();
    pool.reset();
    rt.reset();
    adapter.reset();
  }

  // A kernel ping socket inside the namespace (what ping uses without privileges).
  int pingSocket(int domain) {
    const int protocol = domain == AF_INET ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
    auto fd = adapter->ns().socket(domain, SOCK_DGRAM, protocol);
    EXPECT_TRUE(fd) << fd.error();
    if (!fd) return -1;
    fds.push_back(*fd);
    return *fd;
  }

  // Sends echo `sequence` with `data` and waits for its reply: "" or what went wrong.
  std::string ping(int fd, const IpAddress& destination, std::uint16_t sequence, std::size_t data) {
    const bool v4 = destination.isV4();
    std::vector<std::byte> echo(8 + data);
    echo[0] = std::byte{static_cast<std::uint8_t>(v4 ? 8 : 128)};
    echo[6] = std::byte(sequence >> 8);
    echo[7] = std::byte(sequence & 0xff);
    for (std::size_t i = 0; i < data; ++i) echo[8 + i] = std::byte((i * 7 + sequence) & 0xff);
    const auto to = socketAddress(destination, 0);
    if (::sendto(fd, echo.data(), echo.size(), 0, to.get(), to.length) != static_cast<ssize_t>(echo.size())) {
      return std::string("send: ") + std::strerror(errno);
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return "no reply";
    std::vector<std::byte> reply(2048);
    const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
    if (n != static_cast<ssize_t>(echo.size())) return "reply of " + std::to_string(n) + " bytes";
    if (reply[0] != std::byte{static_cast<std::uint8_t>(v4 ? 0 : 129)}) return "not an echo reply";
    if (reply[6] != echo[6] || reply[7] != echo[7]) return "another sequence";
    if (!std::equal(echo.begin() + 8, echo.end(), reply.begin() + 8)) return "data differs";
    return {};
  }

  std::unique_ptr<testing::draxo_node::DraxoNodePeer> peer;
  std::unique_ptr<TunAdapterSide> adapter;
  std::unique_ptr<runtime::Runtime> rt;
  runtime::WithCancel ctx = runtime::CancelToken::background().withCancel();
  std::shared_ptr<pools::p1Pool> pool;
  std::shared_ptr<Tunnel> tunnel;
  std::vector<int> fds;
};

TEST_F(PingsThroughTheTunnel, PingsOfBothFamiliesAreAnsweredThroughTheCarriers) {
  const struct {
    int domain;
    IpAddress destination;
  } cases[] = {{AF_INET, IpAddress::v4(203, 0, 113, 9)}, {AF_INET6, *IpAddress::parse("2001:db8::9")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination.toString());
    const int fd = pingSocket(c.domain);
    ASSERT_GE(fd, 0);
    // The kernel matches replies to the socket by identifier: a reply arriving proves
    // the identifier was restored.
    for (std::uint16_t seq = 1; seq <= 3; ++seq) EXPECT_EQ(ping(fd, c.destination, seq, 56), "");
    EXPECT_EQ(ping(fd, c.destination, 4, 1000), "");  // a large echo (odd sizes are fine too)
    EXPECT_EQ(ping(fd, c.destination, 5, 17), "");
  }
  EXPECT_EQ(tunnel->icmpEcho()->flows(), 2u);
}

TEST_F(PingsThroughTheTunnel, TwoPingingProgramsUseTwoFlows) {
  const IpAddress destination = IpAddress::v4(198, 51, 100, 7);
  const int a = pingSocket(AF_INET);
  const int b = pingSocket(AF_INET);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(ping(a, destination, 1, 32), "");
  EXPECT_EQ(ping(b, destination, 1, 32), "");
  EXPECT_EQ(tunnel->icmpEcho()->flows(), 2u);
  EXPECT_EQ(tunnel->slots().live(), 2);
}

// The battery saver on the tunnel's own packet path: idle, it parks the pool's second
// carrier; pings still pass over the kept one; a burst of traffic wakes the carriers.
TEST_F(PingsThroughTheTunnel, TheSaverParksAnIdleTunnelAndTrafficWakesIt) {
  saver::SaverConfig cfg;
  cfg.parkAfter = 400ms;
  cfg.check = saver::checkPeriod(cfg.parkAfter);
  cfg.wakeBytes = 4000;
  cfg.wakeWindow = 300ms;
  cfg.idleBytes = 0;  // the namespace's kernel noise never reaches the tunnel: idle is silent
  ASSERT_TRUE(eventually([&] { return pool->Count() == 2; }));
  auto saver = tunnel->startBatterySaver(pools::parkableOf(pool), cfg);
  ASSERT_TRUE(saver);
  EXPECT_EQ(tunnel->batterySaver(), saver);
  EXPECT_FALSE(tunnel->startBatterySaver(pools::parkableOf(pool), cfg));  // one per tunnel
  ASSERT_TRUE(eventually([&] { return saver->parked() && pool->Count() == 1; }));
  EXPECT_EQ(pool->drainingSlots(), (std::vector<bool>{false, true}));

  const IpAddress destination = IpAddress::v4(203, 0, 113, 9);
  const int fd = pingSocket(AF_INET);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ping(fd, destination, 1, 32), "");
  // Two windows of more than 4000 bytes each (both ways count).
  const auto until = std::chrono::steady_clock::now() + 5s;
  std::uint16_t seq = 2;
  while (saver->parked() && std::chrono::steady_clock::now() < until) EXPECT_EQ(ping(fd, destination, seq++, 1200), "");
  EXPECT_FALSE(saver->parked());
  EXPECT_EQ(saver->snapshot().lastUnpark, "traffic");
  // Light traffic keeps it awake while the second carrier comes back.
  bool back = false;
  for (int i = 0; i < 200 && !back; ++i) {
    EXPECT_EQ(ping(fd, destination, seq++, 8), "");
    back = pool->Count() == 2;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(back);
  EXPECT_EQ(saver->status().rfind(" saver=on parked=0 parks=1 unparks=1", 0), 0u) << saver->status();
}

}  // namespace
}  // namespace korvel::core::tunnel::e2e
