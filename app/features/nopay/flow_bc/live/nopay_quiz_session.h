#pragma once

// NopayQuizSession: the hand-over between flow B's quiz page and the route pick of one start.
// The start routine makes one per flow B start; the live kit marks it started when the start
// reply arrives and hands it the pick's measurement; the quiz page (or flow B's skip) submits
// the plan the pick goes on with; a cancel lets the pick end as cancelled.
//
//   auto session = std::make_shared<NopayQuizSession>();
//   std::optional<NopayQuizStarted> facts = co_await session->startedFuture();  // none: no quiz
//   std::optional<NopayQuizMeasure> m = co_await session->measureFuture();
//   session->submit(plan);                // the first plan wins
//
// Each of the three signals completes once; later completions are ignored. The started and
// measure signals complete (with none when they had nothing) at the latest when the start
// ends; the plan signal only by submit or cancel. On the app's event loop.

#include <cstdint>
#include <optional>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_measure.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_started.h"
#include "app/features/nopay/pick/picker/nopay_pick_input.h"
#include "app/features/nopay/pick/plan/nopay_pick_plan.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayQuizSession {
 public:
  // Time since the session was made, on the event loop's clock (virtual in tests).
  struct Stopwatch {
    const time::Clock* clock = nullptr;
    time::MonoTime startedAt{};
    std::int64_t elapsedMs() const;
  };

  // Starts the stopwatch on the current executor's clock.
  NopayQuizSession();
  NopayQuizSession(const NopayQuizSession&) = delete;
  NopayQuizSession& operator=(const NopayQuizSession&) = delete;

  // The start reply's facts arrived.
  void markStarted(NopayQuizStarted facts);
  // The pick measured its candidates and waits for the plan: the started signal completes
  // (none without facts, so the quiz does not open), the measure signal with `measure`. The
  // answer is the plan signal: the submitted plan, or none after a cancel.
  toolkit::async::Future<std::optional<NopayPickPlan>> waitForPlan(const NopayPickMeasurement& measurement,
                                                                   NopayQuizMeasure measure);
  // Keeps the first plan submitted and completes the plan signal with it.
  void submit(NopayPickPlan plan);
  // The plan signal completes with none (a plan submitted before stays), then end().
  void cancel();
  // The started and measure signals complete with none if still open; the plan signal is
  // left alone.
  void end();
  std::int64_t elapsedMs() const { return stopwatch.elapsedMs(); }

  toolkit::async::Future<std::optional<NopayQuizStarted>> startedFuture() const { return _startedCompleter.future(); }
  toolkit::async::Future<std::optional<NopayQuizMeasure>> measureFuture() const { return _measureCompleter.future(); }
  toolkit::async::Future<std::optional<NopayPickPlan>> planFuture() const { return _planCompleter.future(); }
  bool planDone() const { return _planCompleter.isCompleted(); }

  Stopwatch stopwatch;
  // What the pick measured; none until it asks for the plan.
  std::optional<NopayQuizMeasure> measure;
  // Written by the quiz page or by flow B's skip.
  std::optional<NopayQuizAnswers> answers;
  // The first plan submitted.
  std::optional<NopayPickPlan> plan;
  std::optional<NopayQuizStarted> started;

 private:
  toolkit::async::Completer<std::optional<NopayQuizStarted>> _startedCompleter;
  toolkit::async::Completer<std::optional<NopayQuizMeasure>> _measureCompleter;
  toolkit::async::Completer<std::optional<NopayPickPlan>> _planCompleter;
};

}  // namespace korvel::app
