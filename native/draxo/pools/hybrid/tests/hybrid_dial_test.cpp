// The hybrid pool's flow opening on virtual time over scripted engines: which engine a flow
// prefers, the capped primary dial and the retry on the other engine, the failure streaks
// and the cool-down swap, the peer fallback note, waking engines the mode or the park held
// back, the wrapping of classified flows, the ICMP dials and the hinted dial.

#include "native/draxo/pools/hybrid/hybrid_pool.h"

#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/hybrid/hybrid_conn.h"
#include "native/draxo/pools/hybrid/tests/dialling_engines.h"
#include "native/draxo/pools/pool_errors.h"

#include <gtest/gtest.h>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using testing::ConnResult;
using testing::DialStep;
using testing::HybridDialTest;

runtime::Error code(draxo::Code c) { return c.err(); }

// ---- Which engine a flow prefers ---------------------------------------------------------

TEST_F(HybridDialTest, DNSFlowsAreNotClassifiedNorWrappedAndGoToProtocol2) {
  auto classify = std::make_shared<testing::RecordingClassifier>();
  classify->nextID = 5;
  classify->nextBulk = true;
  create(modeHybrid, classify);
  for (const char* address : {"198.51.100.7:53", "10.203.0.1:53", "[2001:db8::1]:53"}) {
    SCOPED_TRACE(address);
    ConnResult conn = dialTCP(address);
    ASSERT_TRUE(conn) << conn.error();
    EXPECT_EQ(std::dynamic_pointer_cast<hybridConn>(*conn), nullptr);
  }
  ConnResult udp = run(pool->dial({}, "udp", "203.0.113.9:443"));
  ASSERT_TRUE(udp);
  EXPECT_EQ(std::dynamic_pointer_cast<hybridConn>(*udp), nullptr);
  EXPECT_TRUE(classify->opens.empty());
  EXPECT_EQ(d2().dials(), 4u);
  EXPECT_EQ(d1().dials(), 0u);
  EXPECT_EQ(pool->opens(hybridD2), 4u);
}

TEST_F(HybridDialTest, AClassifiedFlowIsWrappedAndFeedsTheClassifierAndThePool) {
  auto classify = std::make_shared<testing::RecordingClassifier>();
  classify->nextID = 7;
  create(modeHybrid, classify);
  ConnResult conn = run(pool->DialRoutedIP({}, "tcp", "203.0.113.5:443", "cdn.example"));
  ASSERT_TRUE(conn) << conn.error();
  auto wrapped = std::dynamic_pointer_cast<hybridConn>(*conn);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->id(), 7u);
  ASSERT_EQ(classify->opens, std::vector<std::string>{"203.0.113.5:443 cdn.example"});
  ASSERT_EQ(d2().calls().size(), 1u);
  EXPECT_EQ(d2().calls()[0].op, "routed");
  EXPECT_EQ(d2().calls()[0].host, "cdn.example");

  // Bytes from the engine's far end reach the flow's counters, the pool and the classifier.
  const auto far = d2().peers().at(0);
  const std::string text = "hello world";
  rt.spawn([](std::shared_ptr<runtime::Conn> end, std::string data) -> asio::awaitable<void> {
    (void)co_await end->write(std::as_bytes(std::span(data)));
  }(far, text));
  std::array<std::byte, 64> buffer{};
  auto reading = runtime::testing::start(rt, wrapped->read(buffer));
  ASSERT_TRUE(clock.advanceUntil([&] { return reading.ready(); }, 1s));
  EXPECT_EQ(reading.value()->bytes, text.size());
  EXPECT_EQ(wrapped->rx(), text.size());
  EXPECT_EQ(pool->delivered(), text.size());
  EXPECT_EQ(classify->received, text.size());
  EXPECT_GT(wrapped->firstByte(), time::Duration::zero());

  (void)wrapped->close();
  (void)wrapped->close();
  EXPECT_TRUE(wrapped->closed());
  EXPECT_EQ(classify->closes, std::vector<std::uint64_t>{7});
}

TEST_F(HybridDialTest, EnginePreferenceFollowsClassifierModeAndDormancy) {
  struct Case {
    const char* name;
    int mode;
    bool bulk;
    bool dormant;
    const char* first;
  };
  const Case cases[] = {
      {"interactive flow", modeHybrid, false, false, "d2"},
      {"bulk flow", modeHybrid, true, false, "d1"},
      {"protocol 1 only mode", modeD1Only, false, false, "d1"},
      {"bulk flow while protocol 1 sleeps", modeHybrid, true, true, "d2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    full = {std::make_shared<testing::FullEngine>(rt), std::make_shared<testing::FullEngine>(rt)};
    engines = {full[0], full[1]};
    auto classify = std::make_shared<testing::RecordingClassifier>();
    classify->nextID = 3;
    classify->nextBulk = c.bulk;
    if (pool) pool->Close();
    create(c.mode, classify);
    if (c.dormant) {
      pool->SetParked(true);
      clock.runUntilIdle();
      ASSERT_TRUE(pool->d1Dormant());
    }
    ConnResult conn = dialTCP("203.0.113.5:443");
    ASSERT_TRUE(conn) << conn.error();
    const bool onD1 = std::string(c.first) == "d1";
    EXPECT_EQ(d1().dials(), onD1 ? 1u : 0u);
    EXPECT_EQ(d2().dials(), onD1 ? 0u : 1u);
    EXPECT_EQ(pool->fallbacks(), 0u);
  }
}

TEST_F(HybridDialTest, AFailedClassifiedDialClosesTheClassifiersFlow) {
  auto classify = std::make_shared<testing::RecordingClassifier>();
  classify->nextID = 9;
  create(modeHybrid, classify);
  d2().always(DialStep::failWith(code(draxo::AuthorizationExpired)));
  ConnResult conn = dialTCP("203.0.113.5:443");
  ASSERT_FALSE(conn);
  EXPECT_EQ(classify->closes, std::vector<std::uint64_t>{9});
}

TEST_F(HybridDialTest, AnEngineWithoutRoutedDialsAnswersCode3ForANamedFlow) {
  engines[1] = std::make_shared<testing::BareEngine>(rt);
  create();
  ConnResult conn = run(pool->DialRoutedIP({}, "tcp", "203.0.113.5:443", "cdn.example"));
  ASSERT_FALSE(conn);
  EXPECT_EQ(draxo::codeOf(conn.error()), draxo::FeatureUnsupported);
  EXPECT_EQ(d1().dials(), 0u);
}

// ---- The preferred engine's dial cap, fallback and cool-down ------------------------------

TEST_F(HybridDialTest, ATimedOutPrimaryFallsBackAndTwoInARowSwapTheOrderForFiveSeconds) {
  create();
  d2().always(DialStep::wait());

  // First dial: protocol 2 gets 5 s of the 20 s, then protocol 1 the rest.
  const time::MonoTime start = rt.now();
  ConnResult first = dialTCP("203.0.113.5:443", within(20s));
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(d2().dials(), 1u);
  EXPECT_EQ(d2().calls()[0].deadline, start + 5s);
  ASSERT_EQ(d1().dials(), 1u);
  EXPECT_EQ(d1().calls()[0].at, start + 5s);
  EXPECT_EQ(d1().calls()[0].deadline, start + 20s);
  EXPECT_EQ(pool->failStreak(hybridD2), 1u);
  EXPECT_EQ(pool->preferAltUntil(hybridD2), 0);
  EXPECT_EQ(pool->fallbacks(), 1u);
  EXPECT_EQ(d2().notes.load(), 1);

  // Second: the streak reaches 2, so protocol 2 is tried second for the next 5 s, counted
  // from the fallback's success.
  ConnResult second = dialTCP("203.0.113.5:443", within(20s));
  ASSERT_TRUE(second);
  EXPECT_EQ(pool->failStreak(hybridD2), 2u);
  const std::int64_t armed = pool->preferAltUntil(hybridD2);
  EXPECT_EQ(armed, std::chrono::duration_cast<std::chrono::nanoseconds>(
                       (clock.wallNow() + 5s).time_since_epoch()).count());
  EXPECT_EQ(d2().notes.load(), 2);

  // Third, at once: protocol 1 first, protocol 2 not dialled; still told of the fallback.
  ConnResult third = dialTCP("203.0.113.5:443", within(20s));
  ASSERT_TRUE(third);
  EXPECT_EQ(d2().dials(), 2u);
  EXPECT_EQ(d1().dials(), 3u);
  EXPECT_EQ(pool->fallbacks(), 3u);
  EXPECT_EQ(d2().notes.load(), 3);

  // Flows every second during the cool-down go to protocol 1 first without extending it.
  for (int i = 0; i < 4; ++i) {
    clock.advance(1s);
    ASSERT_TRUE(dialTCP("203.0.113.5:443", within(20s)));
  }
  EXPECT_EQ(pool->preferAltUntil(hybridD2), armed);
  EXPECT_EQ(d2().dials(), 2u);
  EXPECT_EQ(d1().dials(), 7u);

  // Past the cool-down protocol 2 is first again; now it answers.
  clock.advance(1s);
  d2().always(DialStep::ok());
  ConnResult fourth = dialTCP("203.0.113.5:443", within(20s));
  ASSERT_TRUE(fourth);
  EXPECT_EQ(d2().dials(), 3u);
  EXPECT_EQ(d1().dials(), 7u);
  EXPECT_EQ(pool->failStreak(hybridD2), 0u);
  EXPECT_EQ(pool->preferAltUntil(hybridD2), 0);
  EXPECT_EQ(pool->opens(hybridD2), 1u);
  EXPECT_EQ(pool->opens(hybridD1), 7u);
}

TEST_F(HybridDialTest, ThePrimaryDialLimit) {
  struct Case {
    const char* name;
    std::optional<time::Duration> left;
    bool otherUp;
    std::optional<time::Duration> primaryDeadline;  // after the start; none: no deadline
  };
  const Case cases[] = {
      {"no caller deadline: no limit", std::nullopt, true, std::nullopt},
      {"20 s left: 5 s", 20s, true, 5s},
      {"6 s left: half of it", 6s, true, 3s},
      {"the other engine down: the caller's deadline", 20s, false, 20s},
  };
  create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d1().setUp(c.otherUp ? 2 : 0);
    const time::MonoTime start = rt.now();
    const std::size_t before = d2().dials();
    runtime::CancelToken token = c.left ? within(*c.left) : runtime::CancelToken{};
    ConnResult conn = dialTCP("203.0.113.5:443", token);
    ASSERT_TRUE(conn) << conn.error();
    ASSERT_EQ(d2().dials(), before + 1);
    const auto deadline = d2().calls().back().deadline;
    if (c.primaryDeadline) {
      EXPECT_EQ(deadline, start + *c.primaryDeadline);
    } else {
      EXPECT_FALSE(deadline.has_value());
    }
  }
}

TEST_F(HybridDialTest, OrdinaryFailuresAreReturnedTwiceThenRetriedOnTheOtherEngine) {
  create();
  d2().always(DialStep::failWith(code(draxo::Unreachable)));
  for (int i = 1; i <= 2; ++i) {
    ConnResult conn = dialTCP("203.0.113.5:443");
    ASSERT_FALSE(conn);
    EXPECT_EQ(draxo::codeOf(conn.error()), draxo::Unreachable);
    EXPECT_EQ(pool->failStreak(hybridD2), static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(d1().dials(), 0u);
  ConnResult third = dialTCP("203.0.113.5:443");
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(d1().dials(), 1u);
  EXPECT_EQ(pool->fallbacks(), 1u);
}

TEST_F(HybridDialTest, FailuresAnotherEngineCanCureAreRetriedAtOnce) {
  const runtime::Error errors[] = {runtime::closedError(), code(draxo::LimitExceeded), draxo2::ErrSessionLost(),
                                   ErrUnsupported(), code(draxo::ConnectTimeout)};
  create();
  for (const runtime::Error& err : errors) {
    SCOPED_TRACE(err.message());
    d2().script({DialStep::failWith(err)});
    const std::size_t before = d1().dials();
    ConnResult conn = dialTCP("203.0.113.5:443");
    ASSERT_TRUE(conn) << conn.error();
    EXPECT_EQ(d1().dials(), before + 1);
  }
}

TEST_F(HybridDialTest, ProtocolTwoWithoutCarriersSendsTheFlowToProtocolOneWithoutATry) {
  create();
  d2().setUp(0);
  ConnResult conn = dialTCP("203.0.113.5:443", within(20s));
  ASSERT_TRUE(conn) << conn.error();
  EXPECT_EQ(d2().dials(), 0u);
  EXPECT_EQ(d1().dials(), 1u);
  EXPECT_EQ(pool->fallbacks(), 1u);
  EXPECT_EQ(d2().notes.load(), 0);
  EXPECT_EQ(pool->failStreak(hybridD2), 0u);
}

TEST_F(HybridDialTest, ATerminalRefusalIsReturnedWithoutRetry) {
  create();
  d2().always(DialStep::failWith(code(draxo::AccessRevoked)));
  ConnResult conn = dialTCP("203.0.113.5:443", within(20s));
  ASSERT_FALSE(conn);
  EXPECT_EQ(draxo::codeOf(conn.error()), draxo::AccessRevoked);
  EXPECT_EQ(d1().dials(), 0u);
  EXPECT_EQ(pool->failStreak(hybridD2), 0u);
}

TEST_F(HybridDialTest, TheCallersEndIsReturnedWithoutRetry) {
  create();
  d2().always(DialStep::wait());
  d1().setUp(0);
  auto caller = parent.token.withCancel();
  cancels.push_back(caller.cancel);
  auto outcome = runtime::testing::start(rt, pool->dial(caller.token, "tcp", "203.0.113.5:443"));
  clock.advance(1s);
  caller.cancel();
  ASSERT_TRUE(clock.advanceUntil([&] { return outcome.ready(); }, 1s));
  ASSERT_FALSE(*outcome.value());
  EXPECT_TRUE(runtime::is(outcome.value()->error(), runtime::ErrorKind::cancelled));
  EXPECT_EQ(d1().dials(), 0u);
}

TEST_F(HybridDialTest, BothEnginesFailingAnswersTheLastError) {
  create();
  d2().always(DialStep::failWith(runtime::closedError()));
  d1().always(DialStep::failWith(code(draxo::LimitExceeded)));
  ConnResult conn = dialTCP("203.0.113.5:443");
  ASSERT_FALSE(conn);
  EXPECT_EQ(draxo::codeOf(conn.error()), draxo::LimitExceeded);
}

TEST_F(HybridDialTest, NoEngineUpAnswersClosed) {
  create();
  d1().setUp(0);
  d2().setUp(0);
  ConnResult conn = dialTCP("203.0.113.5:443");
  ASSERT_FALSE(conn);
  EXPECT_TRUE(runtime::is(conn.error(), runtime::ErrorKind::closed));
  EXPECT_EQ(d1().dials() + d2().dials(), 0u);
}

TEST_F(HybridDialTest, AClosedPoolOrCallerAnswersAtOnce) {
  create();
  auto caller = parent.token.withCancel();
  caller.cancel();
  ConnResult ended = run(pool->dial(caller.token, "tcp", "203.0.113.5:443"));
  EXPECT_TRUE(runtime::is(ended.error(), runtime::ErrorKind::cancelled));
  pool->Close();
  ConnResult closed = dialTCP("203.0.113.5:443");
  EXPECT_TRUE(runtime::is(closed.error(), runtime::ErrorKind::closed));
  EXPECT_EQ(d1().dials() + d2().dials(), 0u);
}

TEST_F(HybridDialTest, AFailingProtocolOneDialWakesTheWaitingProtocolTwoEngine) {
  create(modeD1Only);
  EXPECT_EQ(starts[1]->calls.load(), 0);
  d1().script({DialStep::failWith(code(draxo::Unreachable))});
  ConnResult conn = dialTCP("203.0.113.5:443");
  ASSERT_FALSE(conn);
  clock.runUntilIdle();
  EXPECT_EQ(starts[1]->calls.load(), 1);
}

TEST_F(HybridDialTest, TwoFailedProtocolTwoFlowsWakeTheDormantProtocolOneEngine) {
  auto classify = std::make_shared<testing::RecordingClassifier>();
  classify->nextID = 4;
  classify->nextBulk = true;
  create(modeHybrid, classify);
  pool->SetParked(true);
  clock.runUntilIdle();
  ASSERT_TRUE(pool->d1Dormant());
  d1().setUp(0);  // dormant: no carrier
  d2().always(DialStep::failWith(code(draxo::Unreachable)));

  ASSERT_FALSE(dialTCP("203.0.113.5:443"));
  EXPECT_TRUE(pool->d1Dormant());
  ASSERT_FALSE(dialTCP("203.0.113.5:443"));
  clock.runUntilIdle();
  // Protocol 2 is no longer healthy: protocol 1 leaves dormancy for the parked state.
  EXPECT_FALSE(pool->d1Dormant());
  EXPECT_EQ(d1().parking().back(), "parked");
}

// ---- ICMP ---------------------------------------------------------------------------------

TEST_F(HybridDialTest, EchoFlowsPreferProtocolTwoAndAreNeverWrapped) {
  auto classify = std::make_shared<testing::RecordingClassifier>();
  classify->nextID = 2;
  create(modeHybrid, classify);
  ConnResult plain = run(pool->DialICMP({}, "192.0.2.8"));
  ASSERT_TRUE(plain) << plain.error();
  ConnResult named = run(pool->DialRoutedICMP({}, "192.0.2.8", "ping.example"));
  ASSERT_TRUE(named) << named.error();
  EXPECT_EQ(std::dynamic_pointer_cast<hybridConn>(*named), nullptr);
  ASSERT_EQ(d2().calls().size(), 2u);
  EXPECT_EQ(d2().calls()[0].op, "icmp");
  EXPECT_EQ(d2().calls()[1].op, "routed-icmp");
  EXPECT_EQ(d2().calls()[1].host, "ping.example");
  EXPECT_TRUE(classify->opens.empty());
}

TEST_F(HybridDialTest, EchoFlowsPreferProtocolOneInItsMode) {
  create(modeD1Only);
  ASSERT_TRUE(run(pool->DialICMP({}, "192.0.2.8")));
  EXPECT_EQ(d1().calls().at(0).op, "icmp");
}

// ---- Hinted dials ---------------------------------------------------------------------------

TEST_F(HybridDialTest, AHintedDialWaitsUpToFourSecondsForAProtocolOneCarrier) {
  create();
  d1().always(DialStep::failWith(ErrNoCarrier()));
  const time::MonoTime start = rt.now();
  ConnResult conn = run(pool->DialHinted({}, "tcp", "203.0.113.5:443", "", "123456"));
  ASSERT_FALSE(conn);
  EXPECT_TRUE(runtime::is(conn.error(), ErrNoExitHint()));
  EXPECT_EQ(rt.now() - start, 4s);
  EXPECT_EQ(d1().dials(), 41u);  // at once, then every 100 ms
  EXPECT_EQ(d2().dials(), 0u);
}

TEST_F(HybridDialTest, AHintedDialThatGetsThroughCountsAProtocolOneOpen) {
  create();
  d1().script({DialStep::failWith(ErrNoCarrier()), DialStep::failWith(ErrNoCarrier())});
  const time::MonoTime start = rt.now();
  ConnResult conn = run(pool->DialHinted({}, "tcp", "203.0.113.5:443", "site.example", "123456"));
  ASSERT_TRUE(conn) << conn.error();
  EXPECT_EQ(rt.now() - start, 200ms);
  EXPECT_EQ(pool->opens(hybridD1), 1u);
  const auto call = d1().calls().back();
  EXPECT_EQ(call.op, "hinted");
  EXPECT_EQ(call.hint, "123456");
  EXPECT_EQ(call.host, "site.example");
}

TEST_F(HybridDialTest, AHintedDialAnswersAtOnce) {
  struct Case {
    const char* name;
    bool bare;
    runtime::Error err;
  };
  const Case cases[] = {
      {"no hinted dial on protocol 1", true, ErrNoExitHint()},
      {"the node takes no hint", false, ErrNoExitHint()},
      {"another failure", false, code(draxo::Unreachable)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (pool) pool->Close();
    full = {std::make_shared<testing::FullEngine>(rt), std::make_shared<testing::FullEngine>(rt)};
    engines = {full[0], full[1]};
    if (c.bare) engines[0] = std::make_shared<testing::BareEngine>(rt);
    create();
    d1().always(DialStep::failWith(c.err));
    const time::MonoTime start = rt.now();
    ConnResult conn = run(pool->DialHinted({}, "tcp", "203.0.113.5:443", "", "77"));
    ASSERT_FALSE(conn);
    EXPECT_TRUE(runtime::is(conn.error(), c.err)) << conn.error();
    EXPECT_EQ(rt.now(), start);
  }
}

TEST_F(HybridDialTest, AHintedDialEndsWithThePool) {
  create();
  d1().always(DialStep::failWith(ErrNoCarrier()));
  auto outcome = runtime::testing::start(rt, pool->DialHinted({}, "tcp", "203.0.113.5:443", "", "77"));
  clock.advance(250ms);
  pool->Close();
  ASSERT_TRUE(clock.advanceUntil([&] { return outcome.ready(); }, 1s));
  EXPECT_TRUE(runtime::is(outcome.value()->error(), runtime::ErrorKind::closed));
}

}  // namespace
}  // namespace korvel::core::pools
