// The race between the protocols on a virtual clock, over scripted starters: when each
// protocol starts, which pool carries the tunnel, what is remembered of the node and why the
// tunnel runs on protocol 1.

#include "native/draxo/pools/draxo2/draxo2_race.h"

#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/pools/protocol_name.h"
#include "native/draxo/stages/connect/connect_stages.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using runtime::Error;
using runtime::Result;
using PoolResult = Result<std::shared_ptr<CarrierPool>>;

constexpr const char* kNode = "192.0.2.10:22";

class fakePool final : public CarrierPool {
 public:
  explicit fakePool(std::string name) : name(std::move(name)) {}
  asio::awaitable<Result<std::shared_ptr<runtime::Conn>>> dial(CancelToken, std::string, std::string) override {
    co_return ErrNoCarrier();
  }
  asio::awaitable<Result<std::shared_ptr<runtime::Conn>>> DialICMP(CancelToken, std::string) override {
    co_return ErrNoCarrier();
  }
  std::size_t Count() const override { return 1; }
  CancelToken Done() const override { return _done.token; }
  Error Err() const override { return {}; }
  bool CanReconnect() const override { return true; }
  void Close() override {
    closed = true;
    _done.cancel();
  }

  const std::string name;
  bool closed = false;

 private:
  runtime::WithCancel _done = CancelToken::background().withCancel();
};

// One protocol's start: how long it takes, and its pool or its error. A stubborn start
// ignores the end of its token and still makes its pool.
struct startScript {
  time::Duration takes = 1s;
  Error fails;
  bool stubborn = false;
  // Filled as it runs.
  std::optional<time::MonoTime> startedAt;
  bool sawCancel = false;
  std::shared_ptr<fakePool> made;
};

asio::awaitable<PoolResult> scriptedStart(runtime::Runtime* rt, std::shared_ptr<startScript> script, std::string name,
                                          CancelToken token) {
  script->startedAt = rt->now();
  CancelToken sleepToken = token;
  if (script->stubborn) sleepToken = CancelToken();
  auto sleeping = runtime::sleepFor(*rt, script->takes, sleepToken);
  Error ended = co_await std::move(sleeping);
  if (token.isDone()) script->sawCancel = true;
  if (ended) co_return ended;
  if (script->fails) co_return script->fails;
  script->made = std::make_shared<fakePool>(name);
  co_return std::shared_ptr<CarrierPool>(script->made);
}

PoolStartFunc starterOf(runtime::Runtime& rt, std::shared_ptr<startScript> script, std::string name) {
  return [rt = &rt, script, name](CancelToken token) { return scriptedStart(rt, script, name, std::move(token)); };
}

struct probeScript {
  Error fails;
  std::vector<time::MonoTime> dials;
  std::vector<std::optional<time::MonoTime>> deadlines;
};

asio::awaitable<Error> scriptedProbe(runtime::Runtime* rt, std::shared_ptr<probeScript> script, CancelToken token) {
  script->dials.push_back(rt->now());
  script->deadlines.push_back(token.deadline());
  co_return script->fails;
}

class RaceTest : public ::testing::Test {
 protected:
  runtime::testing::Outcome<Result<RaceOutcome>> race(CancelToken ctx = CancelToken::background()) {
    v1 = std::make_shared<startScript>(*v1);
    v2 = std::make_shared<startScript>(*v2);
    raceSetup setup;
    setup.key = kNode;
    setup.stages = stages;
    setup.draxo1 = starterOf(rt, v1, "d1");
    setup.draxo2 = starterOf(rt, v2, "d2");
    setup.probe = [rt = &rt, p = probe](CancelToken token) { return scriptedProbe(rt, p, std::move(token)); };
    setup.failures = &failures;
    origin = rt.now();
    return runtime::testing::start(rt, raceProtocols(rt, std::move(ctx), std::move(setup)));
  }
  time::Duration since(std::optional<time::MonoTime> at) const { return at ? *at - origin : -1s; }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<stages::ConnectStages> stages = stages::newConnectStages(clock, 0);
  std::shared_ptr<startScript> v1 = std::make_shared<startScript>();
  std::shared_ptr<startScript> v2 = std::make_shared<startScript>();
  std::shared_ptr<probeScript> probe = std::make_shared<probeScript>();
  draxo2FailureMemory failures;
  time::MonoTime origin;
};

Error refusedOnce() { return Error::make(runtime::ErrorKind::refused, "connection refused"); }

TEST_F(RaceTest, ProtocolTwoReadyWithinTheHeadStartCarriesAloneAndClearsAnAgedEntry) {
  failures.record(kNode, rt.now() - 31min);
  v2->takes = 2900ms;
  auto outcome = race();
  clock.advance(2900ms);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->winner, "DRAXO/2");
  EXPECT_EQ(got->draxo2Fallback, "");
  EXPECT_EQ(got->pool, v2->made);
  EXPECT_EQ(failures.size(), 0u);
  clock.advance(10s);
  EXPECT_FALSE(v1->startedAt) << "protocol 1 started although protocol 2 was up";
  const auto snap = stages->snapshot();
  EXPECT_EQ(snap.v2ReadyMs, 2900);
  EXPECT_EQ(snap.v1RacedMs, -1);
  EXPECT_EQ(snap.protocol, "DRAXO/2");
}

// How an early protocol 2 failure is worded for the status, and that protocol 1 then starts
// at once, the failure is remembered and a probe follows a minute later.
struct earlyFailure {
  std::string name;
  Error err;
  std::string reason;
};

class RaceEarlyFailureTest : public RaceTest, public ::testing::WithParamInterface<earlyFailure> {};

TEST_P(RaceEarlyFailureTest, StartsProtocolOneAtOnceAndRemembersTheNode) {
  v2->fails = GetParam().err;
  v2->takes = 1s;
  v1->takes = 500ms;
  auto outcome = race();
  clock.advance(1500ms);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(since(v1->startedAt), 1s);
  EXPECT_EQ(got->winner, "DRAXO/1");
  EXPECT_EQ(got->pool, v1->made);
  EXPECT_EQ(got->draxo2Fallback, GetParam().reason);
  EXPECT_EQ(ProtocolName(CarrierKind::draxo1, got->draxo2Fallback), "DRAXO/1 (" + GetParam().reason + ")");
  EXPECT_TRUE(failures.failedRecently(kNode, rt.now()));
  EXPECT_EQ(stages->snapshot().v1RacedMs, -1);

  clock.advance(60s);
  ASSERT_EQ(probe->dials.size(), 1u);
  EXPECT_EQ(probe->dials[0] - origin, 61s);
  ASSERT_TRUE(probe->deadlines[0]);
  EXPECT_EQ(*probe->deadlines[0] - probe->dials[0], 20s);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RaceEarlyFailureTest,
    ::testing::Values(earlyFailure{"unsupported", ErrUnsupported(), "node has no DRAXO/2"},
                      earlyFailure{"refused", refusedOnce(), "DRAXO/2 unavailable: socket"},
                      earlyFailure{"deadline", Error::make(runtime::ErrorKind::deadlineExceeded),
                                   "DRAXO/2 unavailable: timeout"},
                      earlyFailure{"code", draxo::codeErrorWithText(draxo::Code{8}, "busy"),
                                   "DRAXO/2 unavailable: protocol_8"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RaceTest, ATerminalRefusalFailsTheStartWithoutProtocolOne) {
  v2->fails = draxo::codeErrorWithText(draxo::PolicyDenied, "policy denied");
  auto outcome = race();
  clock.advance(1s);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_FALSE(got);
  EXPECT_EQ(draxo::codeOf(got.error()), draxo::PolicyDenied);
  EXPECT_TRUE(isTerminal(got.error()));
  clock.advance(120s);
  EXPECT_FALSE(v1->startedAt);
  EXPECT_EQ(failures.size(), 0u);
  EXPECT_TRUE(probe->dials.empty());
}

TEST_F(RaceTest, ATerminalRefusalAfterTheHeadStartStopsProtocolOne) {
  v2->fails = draxo::codeErrorWithText(draxo::Code{6}, "access revoked");
  v2->takes = 4s;
  v1->takes = 5s;
  auto outcome = race();
  clock.advance(4s);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_FALSE(got);
  EXPECT_TRUE(isTerminal(got.error()));
  EXPECT_EQ(since(v1->startedAt), 3s);
  clock.advance(10s);
  EXPECT_TRUE(v1->sawCancel);
  EXPECT_FALSE(v1->made);
}

TEST_F(RaceTest, AFailureAfterTheHeadStartIsRecordedOnlyWhenProtocolOneComesUp) {
  v2->fails = refusedOnce();
  v2->takes = 4s;
  v1->takes = 3s;  // up at 6 s
  auto outcome = race();
  clock.advance(5s);
  EXPECT_FALSE(outcome.ready());
  EXPECT_EQ(failures.size(), 0u) << "recorded before protocol 1 was up";
  clock.advance(1s);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->pool, v1->made);
  EXPECT_EQ(ProtocolName(CarrierKind::draxo1, got->draxo2Fallback), "DRAXO/1 (DRAXO/2 unavailable: socket)");
  EXPECT_TRUE(failures.failedRecently(kNode, rt.now()));
  const auto snap = stages->snapshot();
  EXPECT_EQ(snap.v1RacedMs, 3000);
  EXPECT_EQ(snap.protocol, "DRAXO/1");
}

TEST_F(RaceTest, ProtocolOneReadyFirstCancelsProtocolTwoAndClosesItsLatePool) {
  v2->takes = 10s;
  v2->stubborn = true;
  v1->takes = 1s;  // up at 4 s
  auto outcome = race();
  clock.advance(4s);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->pool, v1->made);
  EXPECT_EQ(got->draxo2Fallback, "DRAXO/1 was ready first");
  EXPECT_EQ(failures.size(), 0u);
  clock.advance(6s);
  ASSERT_TRUE(v2->made);
  EXPECT_TRUE(v2->sawCancel);
  EXPECT_TRUE(v2->made->closed);
  EXPECT_FALSE(v1->made->closed);
  EXPECT_TRUE(probe->dials.empty());
}

TEST_F(RaceTest, ProtocolTwoAfterTheHeadStartWinsAndClosesALateProtocolOnePool) {
  v2->takes = 4s;
  v1->takes = 5s;
  v1->stubborn = true;
  auto outcome = race();
  clock.advance(4s);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->pool, v2->made);
  EXPECT_EQ(got->winner, "DRAXO/2");
  clock.advance(5s);
  ASSERT_TRUE(v1->made);
  EXPECT_TRUE(v1->made->closed);
  EXPECT_FALSE(v2->made->closed);
  EXPECT_EQ(stages->snapshot().v2ReadyMs, 4000);
}

TEST_F(RaceTest, BothFailingAfterTheHeadStartAnswerProtocolOnesErrorAndRecordNothing) {
  v2->fails = refusedOnce();
  v2->takes = 4s;
  v1->fails = Error::make(runtime::ErrorKind::unreachable, "protocol 1 down");
  v1->takes = 2s;
  auto outcome = race();
  clock.advance(5s);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "protocol 1 down");
  EXPECT_EQ(failures.size(), 0u);
  clock.advance(120s);
  EXPECT_TRUE(probe->dials.empty());
}

TEST_F(RaceTest, TheStartEndingEndsTheRaceAndClosesWhatComesUpLate) {
  v2->takes = 5s;
  v2->stubborn = true;
  v1->takes = 5s;
  v1->stubborn = true;
  auto ctx = CancelToken::background().withCancel();
  auto outcome = race(ctx.token);
  clock.advance(4s);
  ctx.cancel();
  clock.advance(1ms);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_FALSE(got);
  EXPECT_TRUE(runtime::is(got.error(), runtime::ErrorKind::cancelled));
  clock.advance(10s);
  ASSERT_TRUE(v1->made && v2->made);
  EXPECT_TRUE(v1->made->closed);
  EXPECT_TRUE(v2->made->closed);
}

TEST_F(RaceTest, ARememberedNodeSkipsProtocolTwoUntilTheProbeFindsItWorking) {
  failures.record(kNode, rt.now() - 10min);
  auto outcome = race();
  clock.advance(1s);
  ASSERT_TRUE(outcome.ready());
  auto got = *outcome.value();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->pool, v1->made);
  EXPECT_EQ(got->draxo2Fallback, "DRAXO/2 failed on this node recently");
  EXPECT_EQ(since(v1->startedAt), 0s);
  EXPECT_FALSE(v2->startedAt);

  clock.advance(59s);
  ASSERT_EQ(probe->dials.size(), 1u);
  EXPECT_EQ(probe->dials[0] - origin, 60s);
  EXPECT_EQ(failures.size(), 0u);

  auto next = race();
  clock.advance(1s);
  ASSERT_TRUE(next.ready());
  EXPECT_TRUE(v2->startedAt) << "the start after a successful probe raced protocol 2 again";
  EXPECT_EQ((*next.value())->winner, "DRAXO/2");
}

TEST_F(RaceTest, AFailedProbeKeepsTheEntryUntilItAgesOut) {
  failures.record(kNode, rt.now() - 10min);
  probe->fails = refusedOnce();
  auto outcome = race();
  clock.advance(61s);
  ASSERT_EQ(probe->dials.size(), 1u);
  EXPECT_TRUE(failures.failedRecently(kNode, rt.now()));
  clock.advance(20min);
  EXPECT_FALSE(failures.failedRecently(kNode, rt.now()));
}

TEST_F(RaceTest, TheProbeStopsWithTheTunnel) {
  v2->fails = refusedOnce();
  auto ctx = CancelToken::background().withCancel();
  auto outcome = race(ctx.token);
  clock.advance(2s);
  ASSERT_TRUE(outcome.ready());
  ctx.cancel();
  clock.advance(120s);
  EXPECT_TRUE(probe->dials.empty());
  EXPECT_TRUE(failures.failedRecently(kNode, rt.now()));
}

TEST(Draxo2FailureMemoryTest, EntriesCountForThirtyMinutesAndAgedOnesAreDroppedOnWrite) {
  time::VirtualClock clock;
  draxo2FailureMemory memory;
  const time::MonoTime t0 = clock.now();
  memory.record("a:22", t0);
  EXPECT_TRUE(memory.failedRecently("a:22", t0 + 29min + 59s));
  EXPECT_FALSE(memory.failedRecently("a:22", t0 + 30min));
  EXPECT_FALSE(memory.failedRecently("b:22", t0));
  memory.record("b:22", t0 + 31min);
  EXPECT_EQ(memory.size(), 1u);
  memory.forget("b:22");
  EXPECT_EQ(memory.size(), 0u);
}

}  // namespace
}  // namespace korvel::core::pools
