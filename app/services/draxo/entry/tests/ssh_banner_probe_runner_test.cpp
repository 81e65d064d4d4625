// The SSH banner probe against real loopback listeners (a banner, another protocol's
// greeting, silence, a refused port), with every bound on virtual time: tries, the fallback
// race, the time-out caps, and the order in which results are handed on.

#include "app/services/draxo/entry/ssh_banner_probe_runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "platform/toolkit/io/net/testing/silent_peer.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace net = toolkit::io::net;
using toolkit::async::Future;

const std::string kNodeHost = korvel::testing::peerSetting("KORVEL_TEST_PROBE_HOST", "127.0.0.2");

// Greets every connection with `greeting` (after `delay` of virtual time) and keeps it open;
// counts connections and what it received.
class GreetingPeer {
 public:
  GreetingPeer(toolkit::async::VirtualExecutor& executor, std::string greeting, time::Duration delay = {})
      : _executor(executor), _greeting(std::move(greeting)), _delay(delay),
        _listener(net::TcpListener::bind(executor, {*net::IpAddress::parse(kNodeHost), 0})) {
    _listener->start([this](std::shared_ptr<net::TcpStream> client) {
      ++_connections;
      _clients.push_back(client);
      std::weak_ptr<net::TcpStream> weak = client;
      client->listen([this](std::span<const std::uint8_t> bytes) { _received += bytes.size(); },
                     [weak](std::error_code) {
                       if (auto c = weak.lock()) c->close();
                     });
      auto greet = [weak, greeting = _greeting] {
        if (auto c = weak.lock()) c->write(greeting);
      };
      if (_delay == time::Duration::zero()) {
        greet();
      } else {
        _executor.postAfter(_delay, greet);
      }
    });
  }
  int port() const { return _listener->localAddress().port; }
  int connections() const { return _connections; }
  std::size_t received() const { return _received; }

 private:
  toolkit::async::VirtualExecutor& _executor;
  std::string _greeting;
  time::Duration _delay;
  std::unique_ptr<net::TcpListener> _listener;
  std::vector<std::shared_ptr<net::TcpStream>> _clients;
  int _connections = 0;
  std::size_t _received = 0;
};

class SshBannerProbeRunnerTest : public testing::AppLoopTest {
 protected:
  void SetUp() override {
    try {
      ssh = std::make_unique<GreetingPeer>(executor, "SSH-2.0-TestNode\r\n");
      ssh2 = std::make_unique<GreetingPeer>(executor, "SSH-2.0-Other\r\n");
      http = std::make_unique<GreetingPeer>(executor, "HTTP/1.1 400 Bad Request\r\n\r\n");
      silent = std::make_unique<net::testing::SilentPeer>(executor, *net::IpAddress::parse(kNodeHost));
      silent2 = std::make_unique<net::testing::SilentPeer>(executor, *net::IpAddress::parse(kNodeHost));
      auto spare = net::TcpListener::bind(executor, {*net::IpAddress::parse(kNodeHost), 0});
      closedPort = spare->localAddress().port;
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("loopback listeners on ") + kNodeHost + ": " + e.what());
    }
  }

  SshBannerProbeRunner runner(std::vector<int> fallbackPorts, SshBannerProbeRunner::LookUp lookUp = {}) {
    return SshBannerProbeRunner(clock, {std::move(fallbackPorts), std::move(lookUp)});
  }
  ProbeTarget target(int port, std::string host = kNodeHost) {
    return ProbeTarget{"c1", "single", "Node 1", std::move(host), port, "eu"};
  }
  double elapsedMs(time::MonoTime start) const {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count());
  }
  // Real sockets, virtual timers: pump I/O while it moves, step virtual time otherwise.
  template <class T>
  T run(Future<T> f) {
    for (int i = 0; i < 1500 && !f.isReady(); ++i) {
      executor.pumpUntil([&] { return f.isReady(); }, 1ms);
      if (!f.isReady()) executor.advance(10ms);
    }
    EXPECT_TRUE(f.isReady());
    return f.value();
  }

  toolkit::async::Executor::Scope scope{executor};
  std::unique_ptr<GreetingPeer> ssh, ssh2, http;
  std::unique_ptr<net::testing::SilentPeer> silent, silent2;
  int closedPort = 0;
};

TEST_F(SshBannerProbeRunnerTest, TheOwnPortAndTheFallbackRace) {
  struct Case {
    const char* what;
    int port;
    std::vector<int> fallback;
    bool ok;
    int answeredPort;
    std::optional<std::string> errCode;
    int fallbackConnections;  // connections the second SSH node saw
  };
  const std::vector<Case> cases = {
      {"a banner on the own port: no race", ssh->port(), {ssh2->port()}, true, ssh->port(), std::nullopt, 0},
      {"another protocol, no fallback answers", http->port(), {closedPort, silent->port()}, false, 22,
       "tcp_no_banner", 0},
      {"another protocol, a fallback answers", http->port(), {closedPort, ssh2->port()}, true, ssh2->port(),
       std::nullopt, 1},
      {"refused, a fallback answers", closedPort, {ssh2->port()}, true, ssh2->port(), std::nullopt, 1},
      {"refused, nothing answers", closedPort, {http->port()}, false, 22, "refused", 0},
      {"the own port is not raced again", http->port(), {http->port()}, false, 22, "tcp_no_banner", 0},
  };
  for (const Case& c : cases) {
    const int before = ssh2->connections();
    const int httpBefore = http->connections();
    const ProbeResult r = run(runner(c.fallback).probeOne(target(c.port), NopayProbeSpec{}));
    EXPECT_EQ(r.cid, "c1") << c.what;
    EXPECT_EQ(r.label, "Node 1") << c.what;
    EXPECT_EQ(r.ok, c.ok) << c.what;
    EXPECT_EQ(r.port, c.answeredPort) << c.what;
    EXPECT_EQ(r.errCode, c.errCode) << c.what;
    EXPECT_EQ(r.tries, 1) << c.what << ": only a time-out tries again";
    EXPECT_EQ(ssh2->connections() - before, c.fallbackConnections) << c.what;
    if (c.port == http->port()) {
      EXPECT_EQ(http->connections() - httpBefore, 1) << c.what << ": the own port once, never in the race";
    }
  }
  EXPECT_EQ(ssh->received() + ssh2->received() + http->received(), 0u) << "a probe sends nothing";
}

TEST_F(SshBannerProbeRunnerTest, TimeOutCapsOnVirtualTime) {
  // A silent node: the banner wait runs out at the capped attempt time-out, then the race
  // (to another silent port) at its own cap; nothing more, since no banner is no time-out.
  const time::MonoTime start = clock.now();
  NopayProbeSpec spec;
  spec.timeout_ms = 5000;
  const ProbeResult r = run(runner({silent2->port()}).probeOne(target(silent->port()), spec));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errCode, "tcp_no_banner");
  EXPECT_EQ(r.tries, 1);
  EXPECT_EQ(silent2->connections(), 1);
  EXPECT_NEAR(static_cast<double>(r.ms), 4000.0, 20.0) << "2500 ms wait + 1500 ms race";
  EXPECT_NEAR(elapsedMs(start), 4000.0, 20.0);
}

TEST_F(SshBannerProbeRunnerTest, AFallbackAnswerCountsTheFailedAttemptInItsTime) {
  // The own port stays silent for its whole 2000 ms; the fallback greets 300 ms into the race.
  GreetingPeer lateSsh(executor, "SSH-2.0-Late\r\n", 300ms);
  const ProbeResult r = run(runner({lateSsh.port()}).probeOne(target(silent->port()), NopayProbeSpec{}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.port, lateSsh.port());
  EXPECT_EQ(r.tries, 1);
  EXPECT_NEAR(static_cast<double>(r.ms), 2300.0, 20.0);
}

TEST_F(SshBannerProbeRunnerTest, NamesAndTimeOutsOfTheLookUp) {
  // Without a lookup a name never resolves; a failing lookup is "dns" too: no race, one try.
  const auto failing = [](std::string) {
    return toolkit::async::makeFailedFuture<std::vector<net::IpAddress>>(
        std::make_exception_ptr(std::runtime_error("lookup failed")));
  };
  for (const SshBannerProbeRunner::LookUp& lookUp : {SshBannerProbeRunner::LookUp{}, SshBannerProbeRunner::LookUp(failing)}) {
    const ProbeResult r = run(runner({ssh2->port()}, lookUp).probeOne(target(ssh->port(), "node.korvelvpn.test"), NopayProbeSpec{}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errCode, "dns");
    EXPECT_EQ(r.tries, 1);
  }
  EXPECT_EQ(ssh2->connections(), 0) << "no race after dns";

  // A lookup that answers: the name is probed at its address.
  const auto answering = [](std::string) {
    return toolkit::async::makeReadyFuture(std::vector<net::IpAddress>{*net::IpAddress::parse(kNodeHost)});
  };
  const ProbeResult found = run(runner({}, answering).probeOne(target(ssh->port(), "node.korvelvpn.test"), NopayProbeSpec{}));
  EXPECT_TRUE(found.ok);

  // A lookup that never answers is a time-out, the only failure that tries again: two full
  // attempts and one race in between, about 2 s + 1.5 s + 2 s.
  toolkit::async::Completer<std::vector<net::IpAddress>> never(executor);
  const auto hanging = [never](std::string) { return never.future(); };
  const time::MonoTime start = clock.now();
  const ProbeResult slow = run(runner({ssh2->port()}, hanging).probeOne(target(ssh->port(), "node.korvelvpn.test"), NopayProbeSpec{}));
  EXPECT_FALSE(slow.ok);
  EXPECT_EQ(slow.errCode, "timeout");
  EXPECT_EQ(slow.tries, 2);
  EXPECT_NEAR(elapsedMs(start), 5500.0, 20.0);
  EXPECT_EQ(slow.ms, std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count());
}

TEST_F(SshBannerProbeRunnerTest, AllTargetsAtOnceResultsInTargetOrderAndHandedOnAsTheyArrive) {
  GreetingPeer slowSsh(executor, "SSH-2.0-Slow\r\n", 400ms);
  std::vector<ProbeTarget> targets = {
      {"slow", "single", "Slow", kNodeHost, slowSsh.port(), ""},
      {"quiet", "entry", "Quiet", kNodeHost, silent->port(), ""},
      {"fast", "single", "Fast", kNodeHost, ssh->port(), ""},
  };
  std::vector<std::string> arrived;
  const std::vector<ProbeResult> all = run(runner({}).probeAll(
      targets, NopayProbeSpec{}, [&arrived](const ProbeResult& r) { arrived.push_back(r.cid); }));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].cid, "slow");
  EXPECT_EQ(all[1].cid, "quiet");
  EXPECT_EQ(all[2].cid, "fast");
  EXPECT_TRUE(all[0].ok && all[2].ok);
  EXPECT_NEAR(static_cast<double>(all[0].ms), 400.0, 20.0) << "probed at once, not after the others";
  EXPECT_EQ(all[1].errCode, "tcp_no_banner");
  EXPECT_EQ(arrived, (std::vector<std::string>{"fast", "slow", "quiet"}));
}

TEST(SshBannerProbeSocketCodeTest, ErrorMessagesToCodes) {
  struct Case {
    const char* message;
    const char* os;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"connect to 10.0.0.1:22: Connection refused", "Connection refused", "refused"},
      {"connect", "No route to host", "no_route"},
      {"connect", "Network is UNREACHABLE", "no_route"},
      {"Failed host lookup: 'x'", "", "dns"},
      {"getaddrinfo", "nodename nor servname provided", "dns"},
      {"connect", "Connection reset by peer", "timeout"},
      {"", "", "timeout"},
  };
  for (const Case& c : cases) EXPECT_EQ(SshBannerProbeRunner::socketCode(c.message, c.os), c.code) << c.message << " / " << c.os;
}

}  // namespace
}  // namespace korvel::app
