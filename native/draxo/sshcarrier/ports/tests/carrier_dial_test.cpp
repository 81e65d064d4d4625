#include "native/draxo/sshcarrier/ports/carrier_dial.h"

#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "native/draxo/sshcarrier/ports/host_port_state.h"
#include "native/draxo/sshcarrier/ports/port_lists.h"
#include "native/draxo/sshcarrier/ports/tests/fake_carrier_net.h"
#include "native/draxo/sshcarrier/ports/tracked_carrier_conn.h"

#include <gtest/gtest.h>

#include <atomic>

namespace korvel::core::ports {
namespace {

using namespace std::chrono_literals;
using testing::PortBehaviour;
using Ports = std::vector<std::string>;
using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

std::string freshHost() {
  static std::atomic<int> next{0};
  return "dial-" + std::to_string(next++) + ".test";
}

class CarrierDialTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCarrierFallbackPorts("2083,2087"); }  // 22 443 2083 2087
  void TearDown() override {
    tunnel.cancel();
    clock.runUntilIdle();
    SetCarrierFallbackPorts("");
  }

  std::optional<ConnResult> dialOnce(const std::string& address, time::Duration run = 10s) {
    auto dial = carrierDialWithFallbackCtx(rt, testing::fakeDialFunc(net), tunnel.token);
    auto outcome = runtime::testing::start(rt, dial(runtime::CancelToken::background(), "tcp", address));
    clock.advance(run);
    return outcome.value();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::WithCancel tunnel = runtime::CancelToken::background().withCancel();
  std::shared_ptr<testing::FakeCarrierNet> net = std::make_shared<testing::FakeCarrierNet>(rt);
};

TEST_F(CarrierDialTest, SilentPortsAreStaggeredAndTheFirstAnswerWins) {
  const std::string host = freshHost();
  net->plans["22"] = {PortBehaviour::silent};
  net->plans["443"] = {PortBehaviour::silent};
  net->plans["2083"] = {PortBehaviour::accept, 50ms};
  const time::MonoTime start = clock.now();
  auto got = dialOnce(host + ":443");
  ASSERT_TRUE(got && *got) << (got ? got->error().message() : "still dialling");
  EXPECT_EQ(net->attemptedPorts(), (Ports{"22", "443", "2083"}));
  {
    std::lock_guard lock(net->mu);
    EXPECT_EQ(net->attempts[1].at - start, 300ms);
    EXPECT_EQ(net->attempts[2].at - start, 600ms);
    // The host's first dial: candidate 0 gets the longer bound, the others the shorter.
    EXPECT_EQ(*net->attempts[0].deadline - net->attempts[0].at, kFirstPortAttempt);
    EXPECT_EQ(*net->attempts[1].deadline - net->attempts[1].at, kPortAttempt);
  }
  auto* tracked = (**got)->as<trackedCarrierConn>();
  ASSERT_NE(tracked, nullptr);
  EXPECT_EQ(tracked->port(), "2083");
  EXPECT_FALSE(tracked->HasFallbackPorts());
  EXPECT_EQ(learnedCarrierPort(host), "2083");
  EXPECT_TRUE(getHostPortState(host)->isVerified("2083"));
  (**got)->close();
}

TEST_F(CarrierDialTest, AFailureLaunchesTheNextAtOnce) {
  const std::string host = freshHost();
  net->plans["22"] = {PortBehaviour::refuse, 10ms};
  net->plans["443"] = {PortBehaviour::accept, 10ms};
  const time::MonoTime start = clock.now();
  auto got = dialOnce(host + ":443");
  ASSERT_TRUE(got && *got);
  std::lock_guard lock(net->mu);
  ASSERT_EQ(net->attempts.size(), 2u);
  EXPECT_EQ(net->attempts[1].at - start, 10ms);
}

TEST_F(CarrierDialTest, FirstPortWinningKeepsFallbackAndVerifies) {
  const std::string host = freshHost();
  net->plans["22"] = {PortBehaviour::accept};
  auto got = dialOnce(host + ":443");
  ASSERT_TRUE(got && *got);
  auto* fallback = (**got)->as<draxo::PortFallback>();
  ASSERT_NE(fallback, nullptr);
  EXPECT_TRUE(fallback->HasFallbackPorts());
  EXPECT_FALSE(learnedCarrierPort(host).has_value());

  // Verified 22 keeps the longer first bound on later dials; an unverified first port does not.
  net->attempts.clear();
  auto again = dialOnce(host + ":443");
  ASSERT_TRUE(again && *again);
  {
    std::lock_guard lock(net->mu);
    EXPECT_EQ(*net->attempts[0].deadline - net->attempts[0].at, kFirstPortAttempt);
  }
  (**got)->close();
  (**again)->close();
}

TEST_F(CarrierDialTest, EveryPortFailingAnswersTheFirstCandidatesError) {
  const std::string host = freshHost();
  net->plans["22"] = {PortBehaviour::refuse, 20ms};
  net->plans["443"] = {PortBehaviour::silent};
  auto got = dialOnce(host + ":443");
  ASSERT_TRUE(got.has_value());
  ASSERT_FALSE(*got);
  EXPECT_TRUE(runtime::is(got->error(), runtime::ErrorKind::refused));
  EXPECT_NE(got->error().message().find(host + ":22"), std::string::npos);
  EXPECT_EQ(net->attemptedPorts(), (Ports{"22", "443", "2083", "2087"}));
  // Every port failed lately (the silent one by its time-out): all of them are in the
  // refused group, in their order, until the refusals age out.
  auto list = getHostPortState(host)->candidatesSeq("443", clock.now());
  EXPECT_EQ(list.ports, (Ports{"22", "443", "2083", "2087"}));
  clock.advance(kRefusalMemory);
  net->plans["22"] = {PortBehaviour::silent};
  net->attempts.clear();
  (void)dialOnce(host + ":443");
  EXPECT_EQ(net->attemptedPorts().size(), 4u);
}

TEST_F(CarrierDialTest, ATimeOutOutranksOtherErrorsWhenCandidateZeroStaysOpen) {
  const std::string host = freshHost();
  SetCarrierFallbackPorts("only22");
  net->plans["22"] = {PortBehaviour::silent};
  auto got = dialOnce(host + ":443");
  ASSERT_TRUE(got && !*got);
  EXPECT_TRUE(got->error().isTimeout());
  EXPECT_EQ(net->attemptedPorts(), Ports{"22"});
}

TEST_F(CarrierDialTest, TheDialsTokenEndingCancelsTheRace) {
  const std::string host = freshHost();
  net->plans["22"] = {PortBehaviour::silent};
  net->plans["443"] = {PortBehaviour::silent};
  auto dial = carrierDialWithFallbackCtx(rt, testing::fakeDialFunc(net), tunnel.token);
  auto caller = runtime::CancelToken::background().withCancel();
  auto outcome = runtime::testing::start(rt, dial(caller.token, "tcp", host + ":443"));
  clock.advance(100ms);
  caller.cancel();
  clock.runUntilIdle();
  auto got = outcome.value();
  ASSERT_TRUE(got && !*got);
  EXPECT_TRUE(runtime::is(got->error(), runtime::ErrorKind::cancelled));
  EXPECT_EQ(net->attemptedPorts(), Ports{"22"});
}

TEST_F(CarrierDialTest, AnAddressWithoutPortGoesStraightToTheBaseDial) {
  auto got = dialOnce("no-port-here");
  ASSERT_TRUE(got.has_value());
  std::lock_guard lock(net->mu);
  ASSERT_EQ(net->attempts.size(), 1u);
  EXPECT_EQ(net->attempts[0].address, "no-port-here");
}

TEST_F(CarrierDialTest, AStallReportMovesThePortBackAndForgetsIt) {
  const std::string host = freshHost();
  net->plans["2087"] = {PortBehaviour::accept};
  auto got = dialOnce(host + ":443");
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(learnedCarrierPort(host), "2087");
  markConnPortStalled(***got, clock);
  markConnPortStalled(***got, clock);
  EXPECT_FALSE(learnedCarrierPort(host).has_value());
  EXPECT_FALSE(getHostPortState(host)->isVerified("2087"));
  // Once the refusals of the other ports have aged out, the stalled port comes last.
  clock.advance(121s);
  const auto list = getHostPortState(host)->candidatesSeq("443", clock.now());
  EXPECT_EQ(list.ports.back(), "2087");
  // Closed while the tunnel runs: the stall is renewed at the time of closing.
  clock.advance(478s);
  (**got)->close();
  clock.advance(2s);
  auto later = getHostPortState(host)->candidatesSeq("443", clock.now());
  EXPECT_EQ(later.ports.back(), "2087");
}

TEST_F(CarrierDialTest, ARawSocketIsOnlyReachedThroughTheWrappedConnection) {
  const std::string host = freshHost();
  net->plans["22"] = {PortBehaviour::accept};
  auto got = dialOnce(host + ":22");
  ASSERT_TRUE(got && *got);
  auto* raw = (**got)->as<runtime::RawSocketAccess>();
  ASSERT_NE(raw, nullptr);
  const runtime::Error err = raw->controlSocket([](runtime::SocketControl&) {});
  EXPECT_TRUE(runtime::is(err, runtime::ErrorKind::invalidArgument));
  (**got)->close();
}

// A connection without port fallback of its own whose far end is `remote`.
class AddressedConn final : public runtime::ConnWrapper {
 public:
  AddressedConn(std::shared_ptr<runtime::Conn> inner, runtime::ConnAddress remote)
      : ConnWrapper(std::move(inner)), _remote(std::move(remote)) {}
  runtime::ConnAddress remoteAddress() const override { return _remote; }

 private:
  runtime::ConnAddress _remote;
};

TEST_F(CarrierDialTest, MarkingAPlainConnectionUsesItsRemoteAddress) {
  struct Case {
    const char* what;
    std::string peer;   // the remote address
    std::string host;   // the host whose port memory it is
    std::uint16_t port;
    bool marked;
  };
  const Case cases[] = {
      {"an IPv4 peer", "192.0.2.77", "192.0.2.77", 2083, true},
      {"an IPv4-mapped peer counts as IPv4", "::ffff:192.0.2.78", "192.0.2.78", 2087, true},
      {"an IPv6 peer", "2001:db8::77", "2001:db8::77", 2083, true},
      {"a peer without a port: nothing to mark", "192.0.2.79", "192.0.2.79", 0, false},
  };
  for (const Case& c : cases) {
    learnCarrierPort(c.host, "2083");
    auto pipe = runtime::makePipe(rt);
    AddressedConn conn(pipe.first, runtime::ConnAddress::ip("tcp", asio::ip::make_address(c.peer), c.port));
    markConnPortStalled(conn, clock);
    const Ports order = getHostPortState(c.host)->candidatesSeq("443", clock.now()).ports;
    if (c.marked) {
      EXPECT_EQ(order.back(), std::to_string(c.port)) << c.what << ": the stalled port comes last";
      EXPECT_EQ(learnedCarrierPort(c.host).has_value(), c.port != 2083) << c.what;
    } else {
      EXPECT_EQ(order, (Ports{"22", "443", "2083", "2087"})) << c.what;
      EXPECT_EQ(learnedCarrierPort(c.host), "2083") << c.what;
    }
    conn.close();
  }
}

}  // namespace
}  // namespace korvel::core::ports
