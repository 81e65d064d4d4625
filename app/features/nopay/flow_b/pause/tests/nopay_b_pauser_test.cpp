// The flow B pause on virtual time: the start, a beat every 30 s while in the foreground, the
// end; failures reported by their code and never passed on; beats that stop when the server
// no longer holds the pause; answers that land after an end or after the pauser went.

#include "app/features/nopay/flow_b/pause/nopay_b_pauser.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/features/nopay/api/client/nopay_error.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// One request as the pauser made it; the equality lets whole request lists be compared.
struct Sent {
  NopayHeartbeatPhase phase;
  NopayPauseCause cause;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// The trial id serves as a marker: apply records only this id, so a test can tell which answer got
// through.
TrialStatus statusWith(std::int64_t trialId, bool paused) {
  TrialStatus s;
  s.trialId = trialId;
  s.paused = paused;
  return s;
}

// The server as the pauser sees it: every request recorded, answered by the next scripted
// answer (a status, a failure, or held until the test answers it); a status when none is scripted.
class PauserTest : public ::testing::Test {
 protected:
  // One scripted answer. hold wins over failure and failure over status, so an answer with neither
  // of the first two must carry a status.
  struct Answer {
    std::optional<TrialStatus> status;
    std::exception_ptr failure;
    bool hold = false;
  };

  // The callbacks capture the fixture, so the pauser must go before it does; the tests keep it in
  // a local variable. The period is left at its default of 30 s.
  std::unique_ptr<NopayBPauser> make() {
    return std::make_unique<NopayBPauser>(NopayBPauser::Deps{
        .send = [this](NopayHeartbeatPhase phase, NopayPauseCause cause) { return send(phase, cause); },
        .apply = [this](const TrialStatus& s) { applied.push_back(s.trialId); },
        .scheduler = RealNopayScheduler::shared(),
        .isForeground = [this] { return foreground; },
        .onError = [this](std::string code) { errors.push_back(std::move(code)); },
    });
  }

  async::Future<TrialStatus> send(NopayHeartbeatPhase phase, NopayPauseCause cause) {
    sent.push_back({phase, cause});
    // Without a script the answer carries the number of requests so far as its id: the first
    // request is answered with 1, the second with 2.
    if (answers.empty()) return async::makeReadyFuture(statusWith(static_cast<std::int64_t>(sent.size()), true));
    Answer a = std::move(answers.front());
    answers.pop_front();
    if (a.hold) {
      // The completer stays in the fixture, so a test can answer long after the request, even when
      // the pauser is gone.
      held.emplace_back();
      return held.back().future();
    }
    if (a.failure) return async::makeFailedFuture<TrialStatus>(a.failure);
    return async::makeReadyFuture(*a.status);
  }
  void fail(NopayError e) { answers.push_back({.failure = std::make_exception_ptr(e)}); }
  void hold() { answers.push_back({.hold = true}); }
  int beats() const {
    int n = 0;
    for (const Sent& s : sent) n += s.phase == NopayHeartbeatPhase::beat;
    return n;
  }
  // Runs the executor until the future is ready and returns its value; the readiness check comes
  // first so that a stuck future is reported as such.
  template <class T>
  T settle(async::Future<T> f) {
    executor.advanceUntil([&] { return f.isReady(); }, 1s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  }
  // value() is called although there is no result to return, so that a failed future throws here;
  // the test of a failed end relies on that.
  void settle(async::Future<void> f) {
    executor.advanceUntil([&] { return f.isReady(); }, 1s);
    EXPECT_TRUE(f.isReady());
    f.value();
  }

  // Declared before the executor, which refers to it: members are built in this order and
  // destroyed in reverse.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  std::vector<Sent> sent;
  std::deque<Answer> answers;
  std::deque<async::Completer<TrialStatus>> held;
  std::vector<std::int64_t> applied;
  std::vector<std::string> errors;
  bool foreground = true;
};

// Five requests in all: one start, beats at 30, 60 and 90 s, and one end. The second start returns
// true because a pause is open, but the cause stays checkout, as the later beats show.
TEST_F(PauserTest, APauseStartsBeatsEveryThirtySecondsAndEnds) {
  auto pauser = make();
  EXPECT_TRUE(settle(pauser->start(NopayPauseCause::checkout)));
  EXPECT_EQ(pauser->cause(), NopayPauseCause::checkout);
  EXPECT_EQ(sent, (std::vector<Sent>{{NopayHeartbeatPhase::pauseStart, NopayPauseCause::checkout}}));
  EXPECT_EQ(applied, (std::vector<std::int64_t>{1}));

  // A second start while open changes nothing and sends nothing.
  EXPECT_TRUE(settle(pauser->start(NopayPauseCause::signin)));
  EXPECT_EQ(sent.size(), 1u);

  // The first beat comes a full period after the start and not together with it: none at 29 s, one
  // at 30 s.
  executor.advance(29s);
  EXPECT_EQ(beats(), 0);
  executor.advance(1s);
  EXPECT_EQ(beats(), 1);
  executor.advance(60s);
  EXPECT_EQ(beats(), 3);
  EXPECT_EQ(sent.back(), (Sent{NopayHeartbeatPhase::beat, NopayPauseCause::checkout}));
  EXPECT_EQ(applied.size(), 4u) << "every beat's status is applied";

  settle(pauser->end());
  EXPECT_EQ(sent.back(), (Sent{NopayHeartbeatPhase::pauseEnd, NopayPauseCause::checkout}));
  EXPECT_EQ(applied.size(), 5u);
  EXPECT_EQ(pauser->cause(), std::nullopt);
  executor.advance(5min);
  EXPECT_EQ(beats(), 3) << "no beats after the end";
  // An end with no pause open sends nothing.
  settle(pauser->end());
  EXPECT_EQ(sent.size(), 5u);
  EXPECT_TRUE(errors.empty());
}

// start sets the cause before it sends, so a failure has to clear it again; otherwise the next
// start would return true without sending anything. Only a NopayError has a wire name, and other
// failures are reported as exception.
TEST_F(PauserTest, AFailedStartLeavesNoPauseAndReportsItsCode) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    const char* code;
  };
  const Case cases[] = {
      {"the API's error", std::make_exception_ptr(NopayError(NopayErrorCode::wrongState)), "wrong_state"},
      {"a network failure", std::make_exception_ptr(NopayError(NopayErrorCode::network)), "network"},
      {"anything else", std::make_exception_ptr(std::runtime_error("boom")), "exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is shared by the cases, so the lists are emptied before the counts below.
    sent.clear();
    errors.clear();
    auto pauser = make();
    answers.push_back({.failure = c.failure});
    EXPECT_FALSE(settle(pauser->start(NopayPauseCause::signin)));
    EXPECT_EQ(pauser->cause(), std::nullopt);
    EXPECT_EQ(errors, std::vector<std::string>{c.code});
    executor.advance(2min);
    EXPECT_EQ(beats(), 0);
    // The next start is a real one again.
    EXPECT_TRUE(settle(pauser->start(NopayPauseCause::signin)));
    // The failed request and the one that worked.
    EXPECT_EQ(sent.size(), 2u);
  }
}

// A skipped beat leaves the timer running, so beats come back by themselves in the foreground. In
// 90 s of background three ticks pass without a request.
TEST_F(PauserTest, BeatsAreSkippedInTheBackgroundAndWhileOneIsInFlight) {
  auto pauser = make();
  ASSERT_TRUE(settle(pauser->start(NopayPauseCause::signin)));
  foreground = false;
  executor.advance(90s);
  EXPECT_EQ(beats(), 0) << "no beats while in the background";
  foreground = true;
  hold();
  executor.advance(30s);
  EXPECT_EQ(beats(), 1);
  EXPECT_TRUE(pauser->beating());
  // Two more ticks find the first beat still unanswered and send nothing, so a slow server does
  // not pile up requests.
  executor.advance(60s);
  EXPECT_EQ(beats(), 1) << "no second beat while the first is unanswered";
  held.front().complete(statusWith(77, true));
  // A moment of virtual time lets the waiting beat resume, apply the status and clear its flag.
  executor.advance(1ms);
  EXPECT_FALSE(pauser->beating());
  EXPECT_EQ(applied.back(), 77);
  executor.advance(30s);
  EXPECT_EQ(beats(), 2) << "the timer kept running";
}

// wrongState and expired mean that the server no longer holds the pause, so the timer stops and
// the cause is cleared. After busy or timeout the pause may still exist, so the next tick tries
// again and two beats are counted.
TEST_F(PauserTest, ABeatThatTheServerRefusesStopsOnlyWhenThePauseIsGone) {
  struct Case {
    const char* name;
    NopayErrorCode code;
    const char* wire;
    bool stops;
  };
  const Case cases[] = {
      {"wrong state", NopayErrorCode::wrongState, "wrong_state", true},
      {"expired", NopayErrorCode::expired, "expired", true},
      {"busy", NopayErrorCode::busy, "busy", false},
      {"timeout", NopayErrorCode::timeout, "timeout", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    errors.clear();
    auto pauser = make();
    ASSERT_TRUE(settle(pauser->start(NopayPauseCause::signin)));
    // The start has already taken its default answer, so this failure meets the first beat.
    fail(NopayError(c.code));
    executor.advance(30s);
    EXPECT_EQ(errors, std::vector<std::string>{c.wire});
    EXPECT_FALSE(pauser->beating());
    executor.advance(30s);
    EXPECT_EQ(beats(), c.stops ? 1 : 2);
    EXPECT_EQ(pauser->cause().has_value(), !c.stops);
  }
}

// end clears the cause and stops the timer before it sends, so a failed request still leaves the
// pauser closed and the caller sees no error.
TEST_F(PauserTest, AFailedEndIsReportedAndNotPassedOn) {
  auto pauser = make();
  ASSERT_TRUE(settle(pauser->start(NopayPauseCause::checkout)));
  fail(NopayError(NopayErrorCode::serverError));
  EXPECT_NO_THROW(settle(pauser->end()));
  EXPECT_EQ(errors, std::vector<std::string>{"server_error"});
  EXPECT_EQ(pauser->cause(), std::nullopt);
  executor.advance(2min);
  EXPECT_EQ(beats(), 0);
}

// The start is sent in generation 1 and the end moves on to generation 2. When the held answer
// lands, its generation no longer matches, so its status is dropped, no timer is started and start
// returns false.
TEST_F(PauserTest, AnEndWhileTheStartIsInFlightLeavesNoPauseBehind) {
  auto pauser = make();
  hold();
  async::Future<bool> started = pauser->start(NopayPauseCause::signin);
  settle(pauser->end());
  EXPECT_EQ(sent.back(), (Sent{NopayHeartbeatPhase::pauseEnd, NopayPauseCause::signin}));
  // Taken after the end's own answer was applied, so the comparison below catches just the late
  // one.
  const std::vector<std::int64_t> afterEnd = applied;
  held.front().complete(statusWith(5, true));
  EXPECT_FALSE(settle(started)) << "the pause was closed before the server opened it";
  EXPECT_EQ(applied, afterEnd) << "the late paused status must not land over the end's answer";
  executor.advance(2min);
  EXPECT_EQ(beats(), 0);
  EXPECT_EQ(pauser->cause(), std::nullopt);
}

// Here it is a beat that is overtaken by the end. Its answer 101 belongs to the generation before
// the end and must not replace 100, the status the end brought.
TEST_F(PauserTest, ABeatAnsweredAfterTheEndIsNotApplied) {
  auto pauser = make();
  ASSERT_TRUE(settle(pauser->start(NopayPauseCause::checkout)));
  hold();
  executor.advance(30s);
  ASSERT_EQ(beats(), 1);
  // Scripted only now because the beat has already used up the held answer; this one goes to the
  // end.
  answers.push_back({.status = statusWith(100, false)});
  settle(pauser->end());
  ASSERT_EQ(applied.back(), 100) << "the end's active status";
  held.front().complete(statusWith(101, true));
  executor.advance(1ms);
  EXPECT_EQ(applied.back(), 100) << "a paused status from the old beat would freeze the running drive";
  // The flag has to clear even though the answer was dropped, since a beat of the next pause would
  // be skipped while it is set.
  EXPECT_FALSE(pauser->beating());
  // A new pause beats again.
  ASSERT_TRUE(settle(pauser->start(NopayPauseCause::signin)));
  executor.advance(30s);
  EXPECT_EQ(sent.back(), (Sent{NopayHeartbeatPhase::beat, NopayPauseCause::signin}));
}

// The beat in flight keeps the shared state alive, so its late answer finds valid memory; the
// destructor has marked that state as disposed and cancelled the timer, so nothing is applied or
// sent.
TEST_F(PauserTest, AnswersAfterThePauserWentAreDropped) {
  auto pauser = make();
  ASSERT_TRUE(settle(pauser->start(NopayPauseCause::signin)));
  hold();
  executor.advance(30s);
  ASSERT_EQ(beats(), 1);
  const std::size_t appliedBefore = applied.size();
  pauser.reset();
  held.front().complete(statusWith(9, true));
  executor.advance(2min);
  EXPECT_EQ(applied.size(), appliedBefore);
  EXPECT_EQ(beats(), 1) << "dropping the pauser stops the beats";
}

}  // namespace
}  // namespace korvel::app
