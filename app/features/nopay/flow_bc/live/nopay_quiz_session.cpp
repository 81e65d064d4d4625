/*
 * Passes facts and measurements to the quiz and a plan back to the pick through three one-time
 * signals. Values are stored in the public fields before their signal completes, so a woken reader
 * finds both in step. Completion uses tryComplete throughout, which lets the calls overlap
 * harmlessly.
 */
#include "app/features/nopay/flow_bc/live/nopay_quiz_session.h"

#include <chrono>
#include <utility>

#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace async = toolkit::async;

std::int64_t NopayQuizSession::Stopwatch::elapsedMs() const {
  if (clock == nullptr) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - startedAt).count();
  return elapsed < 0 ? 0 : elapsed;
}

// Without a current executor the clock stays null and the elapsed time reads 0.
NopayQuizSession::NopayQuizSession() {
  if (async::Executor* executor = async::Executor::current()) {
    const time::Clock& clock = executor->clock();
    stopwatch = Stopwatch{.clock = &clock, .startedAt = clock.now()};
  }
}

void NopayQuizSession::markStarted(NopayQuizStarted facts) {
  started = std::move(facts);
  _startedCompleter.tryComplete(started);
}

async::Future<std::optional<NopayPickPlan>> NopayQuizSession::waitForPlan(const NopayPickMeasurement&,
                                                                          NopayQuizMeasure measured) {
  measure = std::move(measured);
  // If markStarted never ran, this completes with none, releasing a page that waits for facts.
  _startedCompleter.tryComplete(started);
  _measureCompleter.tryComplete(measure);
  return _planCompleter.future();
}

void NopayQuizSession::submit(NopayPickPlan submitted) {
  if (!plan) plan = submitted;
  _planCompleter.tryComplete(std::optional<NopayPickPlan>(std::move(submitted)));
}

void NopayQuizSession::cancel() {
  _planCompleter.tryComplete(std::optional<NopayPickPlan>());
  end();
}

void NopayQuizSession::end() {
  _startedCompleter.tryComplete(std::optional<NopayQuizStarted>());
  _measureCompleter.tryComplete(std::optional<NopayQuizMeasure>());
}

}  // namespace korvel::app
