#include "native/draxo/sshcarrier/dial/ssh_address_race.h"

#include "native/draxo/sshcarrier/dial/ssh_dial.h"

#include "lib/runtime/pipe.h"
#include "lib/runtime/timer.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/sshcarrier/tests/ssh_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using runtime::Error;
using sshtest::spawnOn;

// How a scripted address answers: after `delay`, a connection or a refusal; `never`
// holds the dial until its token ends.
struct Script {
  time::Duration delay{};
  bool connects = true;
  bool never = false;
};

class ClosedFlagConn final : public runtime::ConnWrapper {
 public:
  ClosedFlagConn(std::shared_ptr<runtime::Conn> inner, std::shared_ptr<std::atomic<int>> closes)
      : ConnWrapper(std::move(inner)), _closes(std::move(closes)) {}
  Error close() override {
    ++*_closes;
    return ConnWrapper::close();
  }

 private:
  std::shared_ptr<std::atomic<int>> _closes;
};

struct Dialled {
  time::MonoTime at;
  std::string address;
};

struct ScriptedNode {
  runtime::Runtime& rt;
  std::map<std::string, Script> scripts;
  std::vector<Dialled> dials;
  std::shared_ptr<std::atomic<int>> closes = std::make_shared<std::atomic<int>>(0);
  std::vector<runtime::PipeEnds> pipes;
};

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> scriptedDial(ScriptedNode* node, CancelToken token,
                                                                             std::string address) {
  node->dials.push_back({node->rt.now(), address});
  const Script script = node->scripts.at(address);
  if (script.never) {
    auto waiting = token.done();
    co_return co_await std::move(waiting);
  }
  auto sleeping = runtime::sleepFor(node->rt, script.delay, token);
  if (Error err = co_await std::move(sleeping)) co_return err;
  if (!script.connects) co_return Error::make(runtime::ErrorKind::refused, "dial " + address + ": refused");
  auto& pipe = node->pipes.emplace_back(runtime::makePipe(node->rt));
  std::shared_ptr<runtime::Conn> conn = std::make_shared<ClosedFlagConn>(pipe.first, node->closes);
  co_return conn;
}

class SshAddressRaceTest : public ::testing::Test {
 protected:
  SSHDialFunc dialler() {
    return [this](CancelToken token, std::string, std::string address) {
      return scriptedDial(&node, std::move(token), std::move(address));
    };
  }
  sshtest::Spawned<SSHAddressDial> race(std::string primary, std::string alternate, bool observe) {
    std::optional<CancelToken> lifetime;
    if (observe) lifetime = CancelToken();
    return spawnOn(rt, dialSSHAddresses(rt, CancelToken(), dialler(), std::move(primary), std::move(alternate),
                                        log.func(), lifetime));
  }
  time::Duration since(const Dialled& d) const { return d.at - start; }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  time::MonoTime start = clock.now();
  ScriptedNode node{rt, {}, {}, std::make_shared<std::atomic<int>>(0), {}};
  sshtest::AddressLog log;
};

TEST_F(SshAddressRaceTest, AnAlternateEqualToThePrimaryIsDialledOnceWithoutAHeadStart) {
  node.scripts["192.0.2.1:22"] = {};
  auto dial = race("192.0.2.1:22", "192.0.2.1:22", false);
  clock.runUntilIdle();
  ASSERT_TRUE(dial.done());
  EXPECT_FALSE(dial.value().err);
  EXPECT_EQ(dial.value().other, "");
  ASSERT_EQ(node.dials.size(), 1u);
  EXPECT_EQ(clock.pendingWakes(), 0u);
}

TEST_F(SshAddressRaceTest, ThePrimaryFollowsAfterTheHeadStartOrAtOnceWhenTheAlternateFails) {
  struct Case {
    const char* name;
    Script alternate;
    time::Duration primaryStart;
  };
  const Case cases[] = {
      {"alternate never answers", {.never = true}, 250ms},
      {"alternate refused at once", {.connects = false}, 0ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    node.dials.clear();
    start = clock.now();
    node.scripts = {{"[2001:db8::1]:22", c.alternate}, {"192.0.2.1:22", {}}};
    auto dial = race("192.0.2.1:22", "[2001:db8::1]:22", false);
    clock.advance(249ms);
    clock.advance(1ms);
    ASSERT_TRUE(dial.done());
    auto& won = dial.value();
    ASSERT_FALSE(won.err) << won.err;
    EXPECT_EQ(won.address, "192.0.2.1:22");
    EXPECT_EQ(won.other, "[2001:db8::1]:22");
    ASSERT_EQ(node.dials.size(), 2u);
    EXPECT_EQ(node.dials[0].address, "[2001:db8::1]:22");
    EXPECT_EQ(since(node.dials[0]), 0ms);
    EXPECT_EQ(node.dials[1].address, "192.0.2.1:22");
    EXPECT_EQ(since(node.dials[1]), c.primaryStart);
  }
}

TEST_F(SshAddressRaceTest, WhenBothFailTheLaterFailureIsTheErrorAndBothAreReported) {
  node.scripts = {{"[2001:db8::1]:22", {.delay = 1s, .connects = false}},
                  {"192.0.2.1:22", {.delay = 100ms, .connects = false}}};
  auto dial = race("192.0.2.1:22", "[2001:db8::1]:22", false);
  clock.advance(2s);
  ASSERT_TRUE(dial.done());
  const Error err = dial.value().err;
  EXPECT_EQ(err.message(), "dial [2001:db8::1]:22: refused");
  auto reported = log.snapshot();
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].first, "192.0.2.1:22");
  EXPECT_EQ(reported[1].first, "[2001:db8::1]:22");
}

TEST_F(SshAddressRaceTest, ALoserThatConnectsLateIsClosedAndNotReported) {
  node.scripts = {{"[2001:db8::1]:22", {.delay = 2s}}, {"192.0.2.1:22", {.delay = 10ms}}};
  auto dial = race("192.0.2.1:22", "[2001:db8::1]:22", true);
  clock.advance(300ms);
  ASSERT_TRUE(dial.done());
  EXPECT_EQ(dial.value().address, "192.0.2.1:22");
  EXPECT_EQ(node.closes->load(), 0);
  clock.advance(3s);
  EXPECT_EQ(node.closes->load(), 1);
  EXPECT_TRUE(log.snapshot().empty());
}

TEST_F(SshAddressRaceTest, AWatchedLoserThatFailsWithinTheObservationIsReported) {
  struct Case {
    bool observe;
    time::Duration loserFailsAfter;
    std::size_t reported;
  };
  const Case cases[] = {{true, 9s, 1}, {false, 1s, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "observe " << c.observe << " after " << c.loserFailsAfter.count());
    log.entries.clear();
    node.scripts = {{"[2001:db8::1]:22", {.delay = c.loserFailsAfter, .connects = false}},
                    {"192.0.2.1:22", {.delay = 10ms}}};
    auto dial = race("192.0.2.1:22", "[2001:db8::1]:22", c.observe);
    clock.advance(300ms);
    ASSERT_TRUE(dial.done());
    clock.advance(12s);
    auto reported = log.snapshot();
    ASSERT_EQ(reported.size(), c.reported);
    if (c.reported == 1) {
      EXPECT_EQ(reported[0].first, "[2001:db8::1]:22");
    }
  }
}

TEST_F(SshAddressRaceTest, ACancelledRaceAnswersTheCancellation) {
  node.scripts = {{"[2001:db8::1]:22", {.never = true}}, {"192.0.2.1:22", {.never = true}}};
  auto [token, cancel] = CancelToken().withCancel();
  auto dial = spawnOn(rt, dialSSHAddresses(rt, token, dialler(), "192.0.2.1:22", "[2001:db8::1]:22", log.func(),
                                           std::nullopt));
  clock.advance(1s);
  ASSERT_FALSE(dial.done());
  cancel();
  clock.runUntilIdle();
  ASSERT_TRUE(dial.done());
  EXPECT_TRUE(runtime::is(dial.value().err, runtime::ErrorKind::cancelled));
  EXPECT_TRUE(log.snapshot().empty());
}

// Real sockets: a loopback port that refuses at once lets the primary go at once, so the
// race ends without the virtual clock moving at all.
TEST(SshAddressRaceLoopbackTest, ARefusedAlternateLetsThePrimaryGoAtOnce) {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::string refused;
  {
    sshtest::TestNode probe(rt, sshtest::NodeBehaviour::silent);
    refused = probe.address();
  }
  sshtest::driveFor(clock, 20ms);
  sshtest::TestNode node(rt, sshtest::NodeBehaviour::silent);
  sshtest::AddressLog log;
  std::optional<CancelToken> none;
  auto dial = spawnOn(rt, dialSSHAddresses(rt, CancelToken(), defaultSSHDial(rt), node.address(), refused,
                                           log.func(), none));
  ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return dial.done(); }));
  auto& won = dial.value();
  ASSERT_FALSE(won.err) << won.err;
  EXPECT_EQ(won.address, node.address());
  auto reported = log.snapshot();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_TRUE(runtime::is(reported[0].second, runtime::ErrorKind::refused)) << reported[0].second;
  won.conn->close();
  node.stop();
  sshtest::driveFor(clock, 20ms);
}

}  // namespace
}  // namespace korvel::core::draxo
