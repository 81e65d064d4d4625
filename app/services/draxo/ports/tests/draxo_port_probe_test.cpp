// The SSH-banner probe against real loopback listeners (one that greets with an SSH banner,
// one that greets otherwise, one that stays silent, a port nobody listens on), timers on
// virtual time; and the choice of a working port for a node.

#include "app/services/draxo/ports/draxo_port_probe.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "platform/toolkit/io/net/testing/silent_peer.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace net = toolkit::io::net;
using toolkit::async::Future;

// A loopback address that the probe does not treat as local (127.0.0.1 is never probed);
// the whole of 127/8 is loopback.
const std::string kNodeHost = korvel::testing::peerSetting("KORVEL_TEST_PROBE_HOST", "127.0.0.2");

// Greets every connection with `greeting` and keeps it open; counts what it received.
class GreetingPeer {
 public:
  GreetingPeer(toolkit::async::Executor& executor, std::string greeting)
      : _greeting(std::move(greeting)),
        _listener(net::TcpListener::bind(executor, {*net::IpAddress::parse(kNodeHost), 0})) {
    _listener->start([this](std::shared_ptr<net::TcpStream> client) {
      net::TcpStream* raw = client.get();
      _clients.push_back(client);
      raw->listen([this](std::span<const std::uint8_t> bytes) { _received += bytes.size(); },
                  [raw](std::error_code) { raw->close(); });
      raw->write(_greeting);
    });
  }
  std::uint16_t port() const { return _listener->localAddress().port; }
  std::size_t received() const { return _received; }
  int connections() const { return static_cast<int>(_clients.size()); }

 private:
  std::string _greeting;
  std::unique_ptr<net::TcpListener> _listener;
  std::vector<std::shared_ptr<net::TcpStream>> _clients;
  std::size_t _received = 0;
};

class DraxoPortProbeTest : public testing::AppLoopTest {
 protected:
  void SetUp() override {
    DraxoPortPlans::reset();
    try {
      ssh = std::make_unique<GreetingPeer>(executor, "SSH-2.0-TestNode\r\n");
      http = std::make_unique<GreetingPeer>(executor, "HTTP/1.1 400 Bad Request\r\n\r\n");
      silent = std::make_unique<net::testing::SilentPeer>(executor, *net::IpAddress::parse(kNodeHost));
      // A port that was free a moment ago: nothing listens there.
      auto spare = net::TcpListener::bind(executor, {*net::IpAddress::parse(kNodeHost), 0});
      closedPort = spare->localAddress().port;
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("loopback listeners on ") + kNodeHost + ": " + e.what());
    }
  }
  void TearDown() override { DraxoPortPlans::reset(); }

  // Real sockets, virtual timers: pump I/O until the answer or until nothing moves, then
  // let virtual time run out the bounds.
  template <class T>
  T run(Future<T> f) {
    executor.pumpUntil([&] { return f.isReady(); }, 300ms);
    if (!f.isReady()) executor.advanceUntil([&] { return f.isReady(); }, 10s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  }
  bool probe(std::uint16_t port) { return run(probeSshBannerOnce(executor, kNodeHost, port, 900ms)); }

  toolkit::async::Executor::Scope scope{executor};
  std::unique_ptr<GreetingPeer> ssh, http;
  std::unique_ptr<net::testing::SilentPeer> silent;
  std::uint16_t closedPort = 0;
};

TEST_F(DraxoPortProbeTest, OnlyAnSshBannerCountsAsAnAnswer) {
  EXPECT_TRUE(probe(ssh->port()));
  EXPECT_FALSE(probe(http->port())) << "another protocol's greeting";
  EXPECT_FALSE(probe(closedPort)) << "refused";
  EXPECT_EQ(ssh->received(), 0u) << "the probe sends nothing";
}

TEST_F(DraxoPortProbeTest, ASilentPeerTimesOutOnTheVirtualClock) {
  const time::MonoTime start = clock.now();
  Future<bool> f = probeSshBannerOnce(executor, kNodeHost, silent->port(), 900ms);
  executor.pumpUntil([&] { return silent->connections() == 1; }, 2s);
  EXPECT_FALSE(f.isReady());
  executor.advance(899ms);
  EXPECT_FALSE(f.isReady()) << "still within the bound";
  executor.advance(1ms);
  ASSERT_TRUE(f.isReady());
  EXPECT_FALSE(f.value());
  EXPECT_EQ(clock.now() - start, 900ms);
}

TEST_F(DraxoPortProbeTest, AHostNameIsNeverResolved) {
  EXPECT_FALSE(run(probeSshBannerOnce(executor, "node.korvelvpn.test", ssh->port(), 900ms)));
}

TEST_F(DraxoPortProbeTest, TheWorkingPortOfANode) {
  struct Case {
    const char* what;
    std::uint16_t sshPort;
    std::vector<int> pool;
    std::optional<std::string> port;
  };
  const std::vector<Case> cases = {
      {"port 22 answers: no override", ssh->port(), {silent->port(), http->port()}, std::nullopt},
      {"only a fallback port answers", silent->port(), {closedPort, ssh->port(), http->port()},
       std::to_string(ssh->port())},
      {"nothing answers: auto", closedPort, {silent->port(), http->port()}, "auto"},
  };
  for (const Case& c : cases) {
    settle(DraxoPortPlans::setDraxoPortDistribution("77", c.pool, false));
    DraxoPortProbeSettings settings;
    settings.sshPort = c.sshPort;
    EXPECT_EQ(run(probeWorkingDraxoPort(" " + kNodeHost + " ", "77", settings)), c.port) << c.what;
  }
}

TEST_F(DraxoPortProbeTest, LocalAddressesAndPort22OnlyServicesAreNeverProbed) {
  DraxoPortProbeSettings settings;
  settings.sshPort = ssh->port();
  for (const std::string address : {"", "127.0.0.1", "::1", "localhost", "10.1.2.3", "192.168.0.1", "192.0.2.9",
                                    "198.51.100.1", "203.0.113.5"}) {
    EXPECT_TRUE(isTestOrLocalDraxoAddress(address)) << address;
    EXPECT_EQ(run(probeWorkingDraxoPort(address, "77", settings)), std::nullopt) << address;
  }
  settle(DraxoPortPlans::setDraxoPortDistribution("78", {}, true));
  EXPECT_EQ(run(probeWorkingDraxoPort(kNodeHost, "78", settings)), std::nullopt);
  EXPECT_EQ(ssh->connections(), 0) << "nothing was probed";
  EXPECT_FALSE(isTestOrLocalDraxoAddress("100.10.0.1"));
}

}  // namespace
}  // namespace korvel::app
