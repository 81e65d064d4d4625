#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/session/maint/racer.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;

// A connection that only counts how often it was closed.
class countedConn final : public runtime::Conn {
 public:
  int closes = 0;
  asio::awaitable<runtime::IoResult> read(std::span<std::byte>) override { co_return runtime::IoResult{0, runtime::closedError()}; }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte>) override {
    co_return runtime::IoResult{0, runtime::closedError()};
  }
  runtime::Error close() override {
    ++closes;
    return {};
  }
  runtime::ConnAddress localAddress() const override { return {}; }
  runtime::ConnAddress remoteAddress() const override { return {}; }
  runtime::Error setReadDeadline(time::MonoTime) override { return {}; }
  runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }
};

// The attempts a racer made: each waits until the test settles it or its token ends. An
// attempt may be told to deliver a connection even after its token ended (one that
// completed just as it was cancelled).
struct dialScript {
  struct call {
    runtime::CancelToken token;
    time::MonoTime at;
    runtime::WakeSignal settle;
    std::shared_ptr<countedConn> conn;  // settle with this connection
    runtime::Error err;                 // or this error
    bool connectAnyway = false;         // on cancellation, deliver `conn` all the same
    bool ended = false;
  };
  runtime::Runtime* rt = nullptr;
  std::vector<std::shared_ptr<call>> calls;
  bool failAtOnce = false;

  void succeed(std::size_t i, std::shared_ptr<countedConn> conn) {
    calls.at(i)->conn = std::move(conn);
    calls.at(i)->settle.post();
  }
};

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> scriptedDial(std::shared_ptr<dialScript> script,
                                                                              runtime::CancelToken token) {
  auto c = std::make_shared<dialScript::call>();
  c->token = token;
  c->at = script->rt->now();
  script->calls.push_back(c);
  if (script->failAtOnce) {
    c->ended = true;
    co_return runtime::Error::make(runtime::ErrorKind::refused, "attempt " + std::to_string(script->calls.size()));
  }
  runtime::Select sel;
  auto& cancelled = sel.done(token);
  sel.wake(c->settle);
  co_await sel.wait();
  c->ended = true;
  if (cancelled.fired() && !c->connectAnyway) co_return token.err();
  if (c->conn) co_return std::shared_ptr<runtime::Conn>(c->conn);
  co_return c->err;
}

struct RacerTest : ::testing::Test {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<dialScript> script = std::make_shared<dialScript>();
  runtime::WithCancel ctx = runtime::CancelToken::background().withCancel();

  RacerTest() { script->rt = &rt; }
  ~RacerTest() override {
    ctx.cancel();
    clock.runUntilIdle();
  }

  Racer racer() {
    Racer r;
    auto sc = script;
    r.Dial = [sc](runtime::CancelToken token) { return scriptedDial(sc, std::move(token)); };
    return r;
  }
  runtime::testing::Outcome<Racer::outcome> run(const Racer& r) {
    auto out = runtime::testing::start(rt, r.Run(rt, ctx.token));
    clock.runUntilIdle();
    return out;
  }
};

TEST_F(RacerTest, TheOldestAttemptGivesWayAndTheBudgetStopsLaunches) {
  Racer r = racer();
  r.Cadence = 250ms;
  r.MaxInFlight = 2;
  r.Budget = 3;
  auto out = run(r);
  ASSERT_EQ(script->calls.size(), 1u);
  clock.advance(250ms);
  ASSERT_EQ(script->calls.size(), 2u);
  EXPECT_FALSE(script->calls[0]->token.isDone());
  clock.advance(250ms);
  ASSERT_EQ(script->calls.size(), 3u);
  EXPECT_TRUE(script->calls[0]->token.isDone()) << "the third launch cancels the first attempt";
  EXPECT_FALSE(script->calls[1]->token.isDone());
  EXPECT_FALSE(script->calls[2]->token.isDone());
  clock.advance(2s);
  EXPECT_EQ(script->calls.size(), 3u) << "the budget is spent";
  EXPECT_FALSE(out.ready()) << "two attempts are still pending";

  ctx.cancel();
  clock.runUntilIdle();
  ASSERT_TRUE(out.ready());
  EXPECT_EQ(out.value()->conn, nullptr);
  EXPECT_EQ(out.value()->attempts, 3);
  EXPECT_TRUE(runtime::is(out.value()->err, runtime::ErrorKind::cancelled));
  EXPECT_TRUE(script->calls[1]->token.isDone()) << "every attempt still running is cancelled";
  EXPECT_TRUE(script->calls[2]->ended);
}

TEST_F(RacerTest, TheFirstSuccessWinsAndALateConnectionIsClosed) {
  Racer r = racer();
  r.Cadence = 250ms;
  auto out = run(r);
  clock.advance(250ms);
  ASSERT_EQ(script->calls.size(), 2u);
  script->calls[0]->connectAnyway = true;
  script->calls[0]->conn = std::make_shared<countedConn>();
  auto winner = std::make_shared<countedConn>();
  script->succeed(1, winner);
  clock.runUntilIdle();

  ASSERT_TRUE(out.ready());
  EXPECT_EQ(out.value()->conn, winner);
  EXPECT_EQ(out.value()->attempts, 2);
  EXPECT_FALSE(out.value()->err);
  EXPECT_EQ(winner->closes, 0) << "the caller owns the winner";
  EXPECT_TRUE(script->calls[0]->ended);
  EXPECT_EQ(script->calls[0]->conn->closes, 1) << "the loser's connection arrived late and was closed";
  clock.advance(1s);
  EXPECT_EQ(script->calls.size(), 2u) << "no attempt after the run ended";
}

TEST_F(RacerTest, ASpentBudgetAnswersTheLastError) {
  script->failAtOnce = true;
  Racer r = racer();
  r.Budget = 3;  // cadence and in-flight limit by default: 250 ms, 2
  auto out = run(r);
  EXPECT_FALSE(out.ready());
  clock.advance(500ms);
  ASSERT_TRUE(out.ready());
  EXPECT_EQ(out.value()->attempts, 3);
  EXPECT_EQ(out.value()->err.message(), "attempt 3");
  EXPECT_EQ(script->calls[2]->at - script->calls[0]->at, 500ms);
}

TEST_F(RacerTest, TheCadenceSlowsAfterAWhile) {
  Racer r = racer();
  r.Cadence = 250ms;
  r.MaxInFlight = 50;
  r.SlowAfter = 2s;
  r.Slow = 1s;
  auto out = run(r);
  clock.advance(4100ms);
  // 0, 0.25, ..., 2.0 s (9 attempts), then slowed at the 2 s tick: 3 s and 4 s.
  ASSERT_EQ(script->calls.size(), 11u);
  EXPECT_EQ(script->calls[9]->at - script->calls[8]->at, 1s);
  EXPECT_EQ(script->calls[10]->at - script->calls[9]->at, 1s);
  EXPECT_FALSE(out.ready());
}

}  // namespace
}  // namespace korvel::core::draxo2
