#include "native/draxo/core/draxo2/carrier/dial_ssh.h"

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/tcp_dialer.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/sshcarrier/tests/ssh_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// Dialling protocol 2 carriers on virtual time over real loopback sockets, against lib/ssh's
// server role playing a node: what it runs for "korvel-draxo2", and the faults no sshd shows
// (a refused exec request, two exit statuses, an end of stream without a status).
namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
namespace sshtest = draxo::sshtest;
using runtime::CancelToken;
using runtime::Error;
using runtime::Result;
using sshtest::NodeBehaviour;
using sshtest::TestNode;
using CarrierPtr = std::shared_ptr<SSHCarrier>;
using Dial = sshtest::Spawned<Result<CarrierPtr>>;

// What the node does with an accepted "korvel-draxo2" channel:
//   "echo"        writes back what it reads
//   "exit A [B]"  end of stream, then exit status A (and B), then close
//   "eof"         end of stream and nothing else; the channel stays open
struct NodeScript {
  std::mutex mutex;
  std::string script = "echo";
  std::vector<std::string> commands;
};

asio::awaitable<void> serveCarrier(std::string script, std::shared_ptr<ssh::Channel> channel) {
  std::vector<std::string> words;
  for (std::size_t start = 0; start <= script.size();) {
    const auto space = std::min(script.find(' ', start), script.size());
    words.push_back(script.substr(start, space - start));
    start = space + 1;
  }
  if (words[0] == "echo") {
    std::vector<std::byte> buffer(16 * 1024);
    for (;;) {
      auto got = co_await channel->read(buffer);
      if (got.bytes > 0 && !(co_await channel->write(std::span(buffer).first(got.bytes))).ok()) break;
      if (!got.ok()) break;
    }
  } else if (words[0] == "exit") {
    (void)channel->closeWrite();
    for (std::size_t i = 1; i < words.size(); ++i) (void)channel->sendExitStatus(std::stoul(words[i]));
  } else if (words[0] == "eof") {
    (void)channel->closeWrite();
    (void)co_await channel->waitExitStatus();
  }
  (void)channel->close();
}

// A TCP connection of the dialler that takes stall reports, as the host's tracked carrier
// connections do, and notes its close.
struct ConnRecord {
  std::atomic<int> stalled{0};
  std::atomic<int> closed{0};
  std::mutex mutex;
  std::vector<std::string> dialled;
  std::vector<time::MonoTime> dialledAt;
};

class RecordedConn final : public runtime::ConnWrapper, public runtime::StallMarker {
 public:
  RecordedConn(std::shared_ptr<runtime::Conn> inner, std::shared_ptr<ConnRecord> record)
      : ConnWrapper(std::move(inner)), _record(std::move(record)) {}
  void markStalled() override { ++_record->stalled; }
  Error close() override {
    ++_record->closed;
    return ConnWrapper::close();
  }

 protected:
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<runtime::StallMarker>(this, type);
  }

 private:
  std::shared_ptr<ConnRecord> _record;
};

// Dials `target` whatever address it is asked for, except that an address in `hanging`
// never connects (until its token ends).
asio::awaitable<Result<std::shared_ptr<runtime::Conn>>> dialRecorded(runtime::Runtime& rt,
                                                                      std::shared_ptr<runtime::TcpDialer> dialer,
                                                                      std::shared_ptr<ConnRecord> record,
                                                                      std::string target, std::string hanging,
                                                                      CancelToken token, std::string address) {
  {
    std::lock_guard lock(record->mutex);
    record->dialled.push_back(address);
    record->dialledAt.push_back(rt.now());
  }
  if (address == hanging) {
    co_await token.done();
    co_return token.err();
  }
  auto dialing = dialer->dial(std::move(token), std::move(target));
  auto got = co_await std::move(dialing);
  if (!got) co_return got.error();
  std::shared_ptr<runtime::Conn> conn = std::make_shared<RecordedConn>(std::move(*got), record);
  co_return conn;
}

asio::awaitable<Result<std::string>> echoThrough(CarrierPtr carrier, std::string data) {
  auto wrote = co_await carrier->write(sshtest::bytes(data));
  if (!wrote.ok()) co_return wrote.error;
  std::shared_ptr<runtime::Conn> conn = carrier;
  auto reading = sshtest::readExactly(conn, data.size());
  co_return co_await std::move(reading);
}

asio::awaitable<runtime::IoResult> readOnce(CarrierPtr carrier) {
  std::vector<std::byte> buffer(64);
  co_return co_await carrier->read(buffer);
}

asio::awaitable<runtime::IoResult> writeOnce(CarrierPtr carrier) {
  co_return co_await carrier->write(sshtest::bytes("after the end"));
}

class DialSSHTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& carrier : carriers) carrier->close();
    nodes.clear();
    sshtest::driveFor(clock, 20ms);
  }

  // A node whose server role runs the script for "korvel-draxo2" and refuses anything else.
  TestNode& node(NodeBehaviour behaviour = NodeBehaviour::sshServer, ssh::ServerFaults faults = {}) {
    ssh::ServerSettings settings = keys.server(rt);
    settings.faults = faults;
    settings.sessions.accept = [script = script](const ssh::SessionRequest& request) {
      std::lock_guard lock(script->mutex);
      script->commands.push_back(request.name);
      return request.kind == ssh::SessionRequest::Kind::exec && request.name == kDraxo2Command;
    };
    settings.sessions.serve = [this, script = script](ssh::SessionRequest, std::shared_ptr<ssh::Channel> channel) {
      std::string now;
      {
        std::lock_guard lock(script->mutex);
        now = script->script;
      }
      rt.spawn(serveCarrier(std::move(now), std::move(channel)));
    };
    nodes.push_back(std::make_unique<TestNode>(rt, behaviour, std::move(settings)));
    return *nodes.back();
  }
  void runs(std::string text) {
    std::lock_guard lock(script->mutex);
    script->script = std::move(text);
  }

  // Settings whose every address the dialler takes to `target`.
  draxo::SSHConfig config(const std::string& target, std::string hanging = {}) {
    draxo::SSHConfig cfg;
    cfg.Address = "192.0.2.10:2222";
    cfg.User = "root";
    cfg.Signer = keys.user;
    cfg.HostKey = keys.hostKey->publicKey();
    auto dialer = std::make_shared<runtime::TcpDialer>(rt);
    cfg.DialContext = [this, dialer, record = record, target, hanging](CancelToken token, std::string,
                                                                       std::string address) {
      return dialRecorded(rt, dialer, record, target, hanging, std::move(token), std::move(address));
    };
    return cfg;
  }

  Dial dial(draxo::SSHConfig cfg, CancelToken ctx = {}) { return sshtest::spawnOn(rt, DialSSH(rt, ctx, cfg)); }
  bool finish(Dial& d) {
    return runtime::conntest::driveUntil(clock, [&] { return d.done(); });
  }
  template <class T>
  bool finish(sshtest::Spawned<T>& s) {
    return runtime::conntest::driveUntil(clock, [&] { return s.done(); });
  }
  // A carrier the test expects to come up.
  CarrierPtr connected(draxo::SSHConfig cfg) {
    auto d = dial(std::move(cfg));
    if (!finish(d)) return nullptr;
    EXPECT_TRUE(d.value()) << d.value().error();
    if (!d.value()) return nullptr;
    carriers.push_back(*d.value());
    return *d.value();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  ssh::sessiontest::Keys keys;
  std::shared_ptr<NodeScript> script = std::make_shared<NodeScript>();
  std::shared_ptr<ConnRecord> record = std::make_shared<ConnRecord>();
  std::vector<std::unique_ptr<TestNode>> nodes;
  std::vector<CarrierPtr> carriers;
};

TEST_F(DialSSHTest, SettingsWithoutDeviceOrHostTrustAreRefusedBeforeDialling) {
  auto& server = node();
  draxo::SSHConfig noSigner = config(server.address());
  noSigner.Signer = nullptr;
  draxo::SSHConfig noKey = config(server.address());
  noKey.HostKey = {};
  draxo::SSHConfig noUser = config(server.address());
  noUser.User.clear();
  for (const auto& cfg : {noSigner, noKey, noUser}) {
    auto d = dial(cfg);
    ASSERT_TRUE(finish(d));
    ASSERT_FALSE(d.value());
    EXPECT_EQ(d.value().error().message(), "draxo2: SSH requires explicit device and host trust");
  }
  EXPECT_TRUE(record->dialled.empty());
}

TEST_F(DialSSHTest, PortsThatAreNotAllowedArePolicyDeniedBeforeDialling) {
  auto& server = node();
  struct Case {
    const char* address;
    const char* alternate;
  };
  for (const Case c : {Case{"192.0.2.10:0", ""}, Case{"192.0.2.10:65536", ""}, Case{"192.0.2.10:02222", ""},
                       Case{"192.0.2.10", ""}, Case{"192.0.2.10:2222", "[2001:db8::10]:22"},
                       Case{"192.0.2.10:2222", "[2001:db8::10]:02222"}}) {
    SCOPED_TRACE(std::string(c.address) + " / " + c.alternate);
    draxo::SSHConfig cfg = config(server.address());
    cfg.Address = c.address;
    cfg.AlternateAddress = c.alternate;
    auto d = dial(cfg);
    ASSERT_TRUE(finish(d));
    ASSERT_FALSE(d.value());
    EXPECT_EQ(draxo::codeOf(d.value().error()), draxo::PolicyDenied) << d.value().error();
  }
  EXPECT_TRUE(record->dialled.empty());
  EXPECT_EQ(server.accepted(), 0);
}

// The carrier runs "korvel-draxo2" and nothing else; the 20 s deadline of the setup is
// gone once it is ready, so an idle carrier outlives it.
TEST_F(DialSSHTest, AnAcceptedCarrierCarriesBytesPastTheSetupDeadline) {
  auto& server = node();
  auto carrier = connected(config(server.address()));
  ASSERT_TRUE(carrier);
  {
    std::lock_guard lock(script->mutex);
    EXPECT_EQ(script->commands, std::vector<std::string>{"korvel-draxo2"});
  }
  clock.advance(25s);
  auto echoed = sshtest::spawnOn(rt, echoThrough(carrier, "one frame's worth"));
  ASSERT_TRUE(finish(echoed));
  ASSERT_TRUE(echoed.value()) << echoed.value().error();
  EXPECT_EQ(*echoed.value(), "one frame's worth");
  EXPECT_EQ(carrier->Conn()->remoteAddress().toString(), server.address());
  EXPECT_EQ(record->stalled.load(), 0);

  // Close runs once: the TCP connection (then the SSH connection, which closes it again);
  // a second call does nothing and answers no error.
  EXPECT_FALSE(carrier->close());
  const int closes = record->closed.load();
  EXPECT_GE(closes, 1);
  EXPECT_FALSE(carrier->close());
  EXPECT_EQ(record->closed.load(), closes);
  auto after = sshtest::spawnOn(rt, readOnce(carrier));
  ASSERT_TRUE(finish(after));
  EXPECT_FALSE(after.value().ok());
}

TEST_F(DialSSHTest, ARefusedExecRequestIsUnsupportedAndEndsTheConnection) {
  ssh::ServerFaults faults;
  faults.refuseExec = true;
  auto& server = node(NodeBehaviour::sshServer, faults);
  auto d = dial(config(server.address()));
  ASSERT_TRUE(finish(d));
  ASSERT_FALSE(d.value());
  EXPECT_TRUE(runtime::is(d.value().error(), ErrUnsupported())) << d.value().error();
  EXPECT_EQ(d.value().error().message(), "draxo2: node does not offer DRAXO/2");
  EXPECT_GE(record->closed.load(), 1);
  EXPECT_EQ(record->stalled.load(), 1);
}

// A node that took the command and then exits says why through the status: the next read
// that meets the end of the stream, or write that fails, answers it.
TEST_F(DialSSHTest, TheExitStatusOfTheCommandBecomesTheErrorAtTheEndOfTheStream) {
  struct Case {
    const char* script;
    Error want;  // none: the plain end of stream
  };
  auto& server = node();
  for (const Case& c : {Case{"exit 75", errNoSlot()}, Case{"exit 126", ErrUnsupported()}, Case{"exit 0", {}},
                        Case{"exit 1", {}}, Case{"exit 75 126", errNoSlot()}, Case{"exit 126 75", ErrUnsupported()}}) {
    SCOPED_TRACE(c.script);
    runs(c.script);
    auto carrier = connected(config(server.address()));
    ASSERT_TRUE(carrier);
    auto read = sshtest::spawnOn(rt, readOnce(carrier));
    ASSERT_TRUE(finish(read));
    const Error got = read.value().error;
    if (c.want) {
      EXPECT_TRUE(runtime::is(got, c.want)) << got;
      // Later calls answer the same without waiting.
      auto again = sshtest::spawnOn(rt, writeOnce(carrier));
      ASSERT_TRUE(finish(again));
      EXPECT_TRUE(runtime::is(again.value().error, c.want)) << again.value().error;
    } else {
      EXPECT_TRUE(runtime::is(got, runtime::ErrorKind::endOfStream)) << got;
    }
  }
}

// Without a status the end of the stream waits 1 s for one, then stays the end of stream.
TEST_F(DialSSHTest, AnEndOfStreamWithoutAStatusWaitsOneSecondForIt) {
  auto& server = node();
  runs("eof");
  auto carrier = connected(config(server.address()));
  ASSERT_TRUE(carrier);
  const time::MonoTime start = rt.now();
  auto read = sshtest::spawnOn(rt, readOnce(carrier));
  // The read has met the end of the stream once the wait for the status is scheduled.
  ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return clock.nextWake() == start + kExitStatusWait; }));
  clock.advance(999ms);
  sshtest::driveFor(clock, 20ms);
  EXPECT_FALSE(read.done());
  clock.advance(1ms);
  ASSERT_TRUE(finish(read));
  EXPECT_TRUE(runtime::is(read.value().error, runtime::ErrorKind::endOfStream)) << read.value().error;
}

// A node that accepts TCP and never speaks SSH is given up 5 s into the setup; the
// connection is marked stalled unless the caller cancelled.
TEST_F(DialSSHTest, ASilentNodeIsGivenUpAfterFiveSecondsAndMarkedStalledUnlessCancelled) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "the caller cancels after 1 s" : "no cancel");
    record = std::make_shared<ConnRecord>();
    auto& silent = node(NodeBehaviour::silent);
    auto ctx = CancelToken::background().withCancel();
    const time::MonoTime start = rt.now();
    auto d = dial(config(silent.address()), ctx.token);
    // Connected once the setup window is the first thing due.
    ASSERT_TRUE(runtime::conntest::driveUntil(
        clock, [&] { return clock.nextWake() == start + time::Duration(kCarrierSetupWindow); }));
    if (cancel) {
      clock.advance(1s);
      ctx.cancel();
    } else {
      clock.advance(4999ms);
      sshtest::driveFor(clock, 30ms);
      ASSERT_FALSE(d.done());
      clock.advance(1ms);
    }
    ASSERT_TRUE(finish(d));
    ASSERT_FALSE(d.value());
    EXPECT_GE(record->closed.load(), 1);
    if (cancel) {
      EXPECT_EQ(record->stalled.load(), 0);
    } else {
      EXPECT_TRUE(d.value().error().isTimeout()) << d.value().error();
      EXPECT_EQ(record->stalled.load(), 1);
    }
    ctx.cancel();
  }
}

// The alternate address goes first; the primary follows 250 ms later when the alternate
// hangs, and is never dialled when the alternate answers.
TEST_F(DialSSHTest, TheAlternateAddressGoesFirstAndThePrimaryFollowsAfterAQuarterSecond) {
  auto& server = node();
  const std::string primary = "192.0.2.10:2222";
  const std::string alternate = "[2001:db8::10]:2222";
  {
    draxo::SSHConfig cfg = config(server.address());
    cfg.AlternateAddress = alternate;
    ASSERT_TRUE(connected(cfg));
    EXPECT_EQ(record->dialled, std::vector<std::string>{alternate});
  }
  record = std::make_shared<ConnRecord>();
  draxo::SSHConfig cfg = config(server.address(), alternate);
  cfg.AlternateAddress = alternate;
  const time::MonoTime start = rt.now();
  auto d = dial(cfg);
  sshtest::driveFor(clock, 20ms);
  clock.advance(249ms);
  sshtest::driveFor(clock, 20ms);
  {
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->dialled, std::vector<std::string>{alternate});
  }
  clock.advance(1ms);
  ASSERT_TRUE(finish(d));
  ASSERT_TRUE(d.value()) << d.value().error();
  carriers.push_back(*d.value());
  std::lock_guard lock(record->mutex);
  ASSERT_EQ(record->dialled, (std::vector<std::string>{alternate, primary}));
  EXPECT_EQ(record->dialledAt[1] - start, time::Duration(250ms));
}

}  // namespace
}  // namespace korvel::core::draxo2
