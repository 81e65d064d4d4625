#include "native/draxo/sshcarrier/dial/ssh_dial.h"

#include "lib/ssh/ssh_error.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/sshcarrier/dial/ssh_pipelined_auth.h"
#include "native/draxo/sshcarrier/tests/ssh_test_support.h"

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/tcp_dialer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

// Dialling nodes on virtual time over real loopback sockets: nodes that never answer, that
// send a banner and stall, and lib/ssh's server role with the faults no sshd shows.
namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using runtime::Error;
using runtime::Result;
using sshtest::Carrier;
using sshtest::NodeBehaviour;
using sshtest::TestNode;
using ssh::SshErrorKind;
using Dial = sshtest::Spawned<Result<std::vector<Carrier>>>;

asio::awaitable<Result<Carrier>> refuseWithPolicy(CancelToken, Carrier) { co_return PolicyDenied.err(); }

// A session whose opening exchange waits for a first byte from the node.
asio::awaitable<Result<Carrier>> awaitFirstByte(CancelToken, Carrier carrier) {
  std::shared_ptr<runtime::Conn> conn = carrier;
  auto reading = runtime::conntest::readSome(conn, 1);
  auto got = co_await std::move(reading);
  if (!got.result.ok()) co_return got.result.error;
  co_return carrier;
}

asio::awaitable<Result<std::shared_ptr<runtime::Conn>>> dialPlain(std::shared_ptr<runtime::TcpDialer> dialer,
                                                                   CancelToken token, std::string address) {
  auto dialing = dialer->dial(std::move(token), std::move(address));
  co_return co_await std::move(dialing);
}

// The TCP_NODELAY setting of the socket under `conn`; -1 when it cannot be read.
int noDelayOf(runtime::Conn& conn) {
  auto* raw = conn.as<runtime::RawSocketAccess>();
  if (raw == nullptr) return -1;
  int value = -1;
  const Error err = raw->controlSocket([&](runtime::SocketControl& socket) {
    socklen_t length = sizeof value;
    if (::getsockopt(socket.nativeHandle(), IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0) value = -1;
  });
  return err ? -1 : value;
}

class SshDialTest : public ::testing::Test {
 protected:
  void SetUp() override { detail::resetPipelinedAuthRefusedForTest(); }
  void TearDown() override {
    nodes.clear();
    sshtest::driveFor(clock, 20ms);
    detail::resetPipelinedAuthRefusedForTest();
  }

  TestNode& node(NodeBehaviour behaviour) { return node(behaviour, keys.server(rt)); }
  TestNode& node(NodeBehaviour behaviour, ssh::ServerSettings settings) {
    nodes.push_back(std::make_unique<TestNode>(rt, behaviour, std::move(settings)));
    return *nodes.back();
  }
  // A loopback port with nothing behind it.
  std::string refusedPort() {
    std::string address;
    {
      TestNode probe(rt, NodeBehaviour::silent);
      address = probe.address();
    }
    sshtest::driveFor(clock, 5ms);
    return address;
  }

  SSHConfig config(const std::string& address) {
    SSHConfig cfg;
    cfg.Address = address;
    cfg.User = "root";
    cfg.Signer = keys.user;
    cfg.HostKey = keys.hostKey->publicKey();
    cfg.AddressResult = log.func();
    return cfg;
  }
  SSHConfig withFallback(SSHConfig cfg, std::vector<std::string> ports) {
    cfg.DialContext = sshtest::fallbackDialler(rt, fallback, std::move(ports));
    return cfg;
  }

  Dial dial(SSHConfig cfg, int channels, SessionMaker<Carrier> maker = sshtest::carrierMaker()) {
    return sshtest::spawnOn(rt, DialSSHChannels<Carrier>(rt, CancelToken(), std::move(cfg), std::move(maker),
                                                          channels));
  }
  bool finish(Dial& d) {
    return runtime::conntest::driveUntil(clock, [&] { return d.done(); });
  }
  // Moves virtual time in small steps, letting real I/O through between them, until done:
  // for waits of the dial itself while the node answers on real sockets.
  bool finishAdvancing(Dial& d, time::Duration limit) {
    for (time::Duration passed{}; passed <= limit; passed += 10ms) {
      sshtest::driveFor(clock, 2ms);
      if (d.done()) return true;
      clock.advance(10ms);
    }
    return d.done();
  }
  // Lets real I/O run until the node has taken `n` connections and the client has had
  // time to act on what it heard, before virtual time moves.
  void waitAccepted(const TestNode& n, int count = 1) {
    ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return n.accepted() >= count; }));
    sshtest::driveFor(clock, 50ms);
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  ssh::sessiontest::Keys keys;
  sshtest::AddressLog log;
  std::shared_ptr<sshtest::FallbackRecord> fallback = std::make_shared<sshtest::FallbackRecord>();
  std::vector<std::unique_ptr<TestNode>> nodes;
};

TEST_F(SshDialTest, SettingsWithoutDeviceOrHostTrustAreRefusedBeforeDialling) {
  auto& server = node(NodeBehaviour::sshServer);
  SSHConfig noSigner = config(server.address());
  noSigner.Signer = nullptr;
  SSHConfig noKey = config(server.address());
  noKey.HostKey = {};
  SSHConfig noUser = config(server.address());
  noUser.User.clear();
  for (auto& cfg : {noSigner, noKey, noUser}) {
    auto d = dial(cfg, 1);
    ASSERT_TRUE(finish(d));
    EXPECT_EQ(d.value().error().message(), "SSH requires explicit device and host trust");
  }
  EXPECT_EQ(server.accepted(), 0);
}

// With port fallback, a node that sends nothing for 4 s is given up, its port marked
// stalled, and the same address dialled once more without the silence budget.
TEST_F(SshDialTest, ASilentPortIsGivenUpAfterFourSecondsAndTheAddressDialledOnceMore) {
  struct Case {
    const char* name;
    bool secondPortWorks;
  };
  for (const Case c : {Case{"another port answers", true}, Case{"no other port answers", false}}) {
    SCOPED_TRACE(c.name);
    fallback = std::make_shared<sshtest::FallbackRecord>();
    log.entries.clear();
    auto& silent = node(NodeBehaviour::silent);
    const std::string second = c.secondPortWorks ? node(NodeBehaviour::sshServer).address() : refusedPort();
    auto d = dial(withFallback(config("node.test:2222"), {silent.address(), second}), 1);
    waitAccepted(silent);
    clock.advance(3999ms);
    sshtest::driveFor(clock, 30ms);
    ASSERT_FALSE(d.done());
    EXPECT_EQ(fallback->stalled.load(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(finish(d));
    EXPECT_EQ(fallback->stalled.load(), 1);
    EXPECT_EQ(fallback->dials.load(), 2);
    auto reported = log.snapshot();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_TRUE(runtime::is(reported[0].second, ErrSSHPortSilent())) << reported[0].second;
    if (c.secondPortWorks) {
      ASSERT_TRUE(d.value()) << d.value().error();
      EXPECT_EQ(d.value()->size(), 1u);
      EXPECT_FALSE(reported[1].second);
    } else {
      const Error err = d.value().error();
      EXPECT_TRUE(runtime::is(err, ErrSSHPortSilent())) << err;
      EXPECT_TRUE(err.isTimeout()) << err;
    }
  }
}

TEST_F(SshDialTest, ANodeThatSendsItsBannerAndStallsAnsweredThenSilent) {
  for (const bool withPortFallback : {false, true}) {
    SCOPED_TRACE(withPortFallback ? "with port fallback" : "without");
    fallback = std::make_shared<sshtest::FallbackRecord>();
    auto& stalling = node(NodeBehaviour::bannerThenStall);
    SSHConfig cfg = config(stalling.address());
    if (withPortFallback) cfg = withFallback(cfg, {stalling.address()});
    auto d = dial(cfg, 1);
    waitAccepted(stalling);
    // Something was heard: the 4 s silence budget does not apply.
    clock.advance(19999ms);
    sshtest::driveFor(clock, 30ms);
    ASSERT_FALSE(d.done());
    clock.advance(1ms);
    ASSERT_TRUE(finish(d));
    const Error err = d.value().error();
    EXPECT_TRUE(runtime::is(err, ErrSSHAnsweredThenSilent())) << err;
    EXPECT_FALSE(runtime::is(err, ErrSSHPortSilent())) << err;
    EXPECT_TRUE(err.isTimeout()) << err;
    EXPECT_EQ(stalling.accepted(), 1);
  }
}

// A node that needs longer than 8 s on the first address is left for the second one.
TEST_F(SshDialTest, ASlowFirstAddressGivesWayToTheSecondAfterEightSeconds) {
  auto& stalling = node(NodeBehaviour::bannerThenStall);
  auto& server = node(NodeBehaviour::sshServer);
  SSHConfig cfg = config(server.address());
  cfg.AlternateAddress = stalling.address();
  auto d = dial(cfg, 1);
  waitAccepted(stalling);
  clock.advance(7999ms);
  sshtest::driveFor(clock, 30ms);
  ASSERT_FALSE(d.done());
  EXPECT_EQ(server.accepted(), 0);
  clock.advance(1ms);
  ASSERT_TRUE(finish(d));
  ASSERT_TRUE(d.value()) << d.value().error();
  auto reported = log.snapshot();
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].first, stalling.address());
  EXPECT_TRUE(runtime::is(reported[0].second, ErrSSHAnsweredThenSilent())) << reported[0].second;
  EXPECT_EQ(reported[1].first, server.address());
  EXPECT_FALSE(reported[1].second);
}

// The first session opens under the handshake's budget: one that never completes ends with
// the handshake, as a node that answered and then went silent.
TEST_F(SshDialTest, AFirstSessionThatNeverCompletesEndsWithTheHandshakeBudget) {
  auto& server = node(NodeBehaviour::sshServer);
  SessionMaker<Carrier> maker = sshtest::carrierMaker();
  maker.make = awaitFirstByte;
  auto d = dial(config(server.address()), 1, maker);
  ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return server.logins() == 1; }));
  sshtest::driveFor(clock, 50ms);
  clock.advance(19999ms);
  sshtest::driveFor(clock, 30ms);
  ASSERT_FALSE(d.done());
  clock.advance(1ms);
  ASSERT_TRUE(finish(d));
  const Error err = d.value().error();
  EXPECT_TRUE(runtime::is(err, ErrSSHAnsweredThenSilent())) << err;
  EXPECT_TRUE(runtime::is(err, runtime::ErrorKind::deadlineExceeded)) << err;
}

// The node's own answers under the pinned host key leave the port alone; a host key that
// differs from the pinned one is a path failure like any other; a banner before the login
// succeeds is no failure at all.
TEST_F(SshDialTest, OnlyPathFailuresMarkThePortStalled) {
  struct Case {
    const char* name;
    std::function<void(ssh::ServerSettings&, SSHConfig&, SessionMaker<Carrier>&)> arrange;
    std::optional<SshErrorKind> failure;  // none: the dial succeeds
    bool policyDenied;
    int stalled;
    int dials;
  };
  const Case cases[] = {
      {"device key refused",
       [](ssh::ServerSettings& s, SSHConfig&, SessionMaker<Carrier>&) {
         s.authorize = [](std::string_view, const ssh::PublicKey&) { return false; };
       },
       SshErrorKind::authFailed, false, 0, 1},
      {"host key mismatch",
       [](ssh::ServerSettings&, SSHConfig& cfg, SessionMaker<Carrier>&) {
         cfg.HostKey = ssh::generateEd25519Signer()->publicKey();
       },
       SshErrorKind::hostKeyMismatch, false, 2, 2},
      {"session refused by policy",
       [](ssh::ServerSettings&, SSHConfig&, SessionMaker<Carrier>& maker) { maker.make = refuseWithPolicy; },
       std::nullopt, true, 1, 1},
      {"banner before the login", [](ssh::ServerSettings& s, SSHConfig&, SessionMaker<Carrier>&) { s.banner = "welcome"; },
       std::nullopt, false, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fallback = std::make_shared<sshtest::FallbackRecord>();
    ssh::ServerSettings settings = keys.server(rt);
    SSHConfig cfg = config("node.test:2222");
    SessionMaker<Carrier> maker = sshtest::carrierMaker();
    c.arrange(settings, cfg, maker);
    auto& server = node(NodeBehaviour::sshServer, settings);
    auto d = dial(withFallback(cfg, {server.address()}), 1, maker);
    ASSERT_TRUE(finish(d));
    const Error err = d.value().error();
    if (c.failure) {
      EXPECT_TRUE(ssh::isSsh(err, *c.failure)) << err;
    } else if (c.policyDenied) {
      EXPECT_EQ(codeOf(err), PolicyDenied) << err;
    } else {
      ASSERT_TRUE(d.value()) << err;
      EXPECT_EQ(d.value()->size(), 1u);
    }
    EXPECT_EQ(fallback->stalled.load(), c.stalled);
    EXPECT_EQ(fallback->dials.load(), c.dials);
  }
}

TEST_F(SshDialTest, AFailedPipelinedHandshakeTurnsPipeliningOffForTheProcess) {
  struct Case {
    const char* name;
    ssh::PipelinedRefusal refusal;
    bool pinAnotherKey;
    bool refusedAfterwards;
  };
  const Case cases[] = {
      {"node takes it", ssh::PipelinedRefusal::none, false, false},
      {"node disconnects", ssh::PipelinedRefusal::disconnect, false, true},
      {"host key mismatch", ssh::PipelinedRefusal::none, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    detail::resetPipelinedAuthRefusedForTest();
    ssh::ServerSettings settings = keys.server(rt);
    settings.faults.refusePipelined = c.refusal;
    auto& server = node(NodeBehaviour::sshServer, settings);
    SSHConfig cfg = config(server.address());
    cfg.PipelinedAuth = true;
    if (c.pinAnotherKey) cfg.HostKey = ssh::generateEd25519Signer()->publicKey();
    auto first = dial(cfg, 1);
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(static_cast<bool>(first.value()), !c.refusedAfterwards) << first.value().error();
    EXPECT_EQ(PipelinedAuthRefused(), c.refusedAfterwards);
    if (c.refusal == ssh::PipelinedRefusal::disconnect) {
      // The next handshake goes the ordinary way, which this node takes.
      auto second = dial(cfg, 1);
      ASSERT_TRUE(finish(second));
      EXPECT_TRUE(second.value()) << second.value().error();
    }
  }
}

// Channels on one connection: below 1 counts as 1; a refused subsystem fails the first
// session; later channels are retried after 400, 800 and 1200 ms and left out when they
// keep failing.
TEST_F(SshDialTest, ChannelsOpenOnOneConnectionAndLaterRefusalsAreLeftOut) {
  struct Case {
    const char* name;
    int channels;
    int acceptSubsystems;     // subsystem requests accepted before the node refuses them
    std::uint64_t refuseOpen;  // the channel open refused once (0: none)
    std::size_t sessions;     // 0: the dial fails
  };
  const Case cases[] = {
      {"zero channels", 0, 100, 0, 1},
      {"subsystem refused at once", 1, 0, 0, 0},
      {"third subsystem refused", 3, 2, 0, 2},
      {"third channel refused once", 3, 100, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ssh::ServerSettings settings = keys.server(rt);
    auto accepted = std::make_shared<std::atomic<int>>(0);
    settings.sessions.accept = [accepted, limit = c.acceptSubsystems](const ssh::SessionRequest& request) {
      return request.name == "korvel-draxo" && accepted->fetch_add(1) < limit;
    };
    settings.faults.refuseChannel = c.refuseOpen;
    auto& server = node(NodeBehaviour::sshServer, settings);
    const auto started = clock.now();
    auto d = dial(config(server.address()), c.channels);
    ASSERT_TRUE(finishAdvancing(d, 15s));
    if (c.sessions == 0) {
      EXPECT_EQ(d.value().error().message(), "SSH DRAXO subsystem unavailable");
      continue;
    }
    ASSERT_TRUE(d.value()) << d.value().error();
    auto& carriers = *d.value();
    ASSERT_EQ(carriers.size(), c.sessions);
    for (auto& carrier : carriers) EXPECT_EQ(carrier->Raw(), carriers.front()->Raw());
    EXPECT_EQ(server.accepted(), 1);
    if (c.acceptSubsystems == 2) {
      EXPECT_GE(clock.now() - started, 2400ms);
    }
    for (std::size_t i = 0; i < carriers.size(); ++i) {
      const std::string data = "carrier " + std::to_string(i);
      auto echoed = sshtest::spawnOn(rt, sshtest::echo(carriers[i], data));
      ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return echoed.done(); }));
      EXPECT_EQ(echoed.value(), data);
    }
    for (auto& carrier : carriers) carrier->close();
  }
}

// Whoever dials the socket, the SSH connection runs without Nagle's algorithm: a flow's
// small request written behind an unacknowledged packet would wait for the node's delayed
// ACK.
TEST_F(SshDialTest, TheSshConnectionRunsWithoutNagleWhoeverDialsIt) {
  auto plain = std::make_shared<runtime::TcpDialer>(rt);
  const SSHDialFunc settingsOwn = [plain](CancelToken token, std::string, std::string address) {
    return dialPlain(plain, std::move(token), std::move(address));
  };
  struct Case {
    const char* name;
    SSHDialFunc dial;
  };
  const Case cases[] = {{"the settings' own dialler", settingsOwn}, {"the default dialler", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& server = node(NodeBehaviour::sshServer);
    SSHConfig cfg = config(server.address());
    cfg.DialContext = c.dial;
    auto d = dial(cfg, 1);
    ASSERT_TRUE(finishAdvancing(d, 15s));
    ASSERT_TRUE(d.value()) << d.value().error();
    auto& carriers = *d.value();
    ASSERT_EQ(carriers.size(), 1u);
    EXPECT_EQ(noDelayOf(*carriers.front()->Raw()), 1);
    for (auto& carrier : carriers) carrier->close();
  }
}

asio::awaitable<void> stderrThenEcho(std::shared_ptr<ssh::Channel> channel, std::shared_ptr<std::atomic<int>> refused) {
  // A request that wants an answer is refused, whether or not anyone reads the queue.
  auto asking = channel->sendRequest("keepalive@openssh.com", true);
  auto answer = co_await std::move(asking);
  if (answer && !*answer) ++*refused;
  // More standard error than any window: the client must drain it to see the echo.
  auto noise = sshtest::bytes(std::string(3 * 1024 * 1024, 'e'));
  co_await channel->writeStderr(noise);
  ssh::SessionRequest request;
  request.kind = ssh::SessionRequest::Kind::subsystem;
  co_await ssh::sessiontest::runCommand(std::move(request), std::move(channel));
}

TEST_F(SshDialTest, TheNodesStandardErrorAndRequestsDoNotHoldTheCarrierUp) {
  ssh::ServerSettings settings = keys.server(rt);
  auto refused = std::make_shared<std::atomic<int>>(0);
  settings.sessions.serve = [this, refused](ssh::SessionRequest, std::shared_ptr<ssh::Channel> channel) {
    rt.spawn(stderrThenEcho(std::move(channel), refused));
  };
  auto& server = node(NodeBehaviour::sshServer, settings);
  auto d = dial(config(server.address()), 1);
  ASSERT_TRUE(finish(d));
  ASSERT_TRUE(d.value()) << d.value().error();
  auto echoed = sshtest::spawnOn(rt, sshtest::echo(d.value()->front(), "after the noise"));
  ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return echoed.done(); }));
  EXPECT_EQ(echoed.value(), "after the noise");
  EXPECT_EQ(refused->load(), 1);
  d.value()->front()->close();
}

}  // namespace
}  // namespace korvel::core::draxo
