#pragma once

// NopayBcView: what the screens of flows B and C read of a running, paused or ended test
// drive beyond the home view: the quiz answers, the pause, the ladder stage with its times,
// the measured speed and check times, and whether flow C's second stage is still open. A
// plain value, built anew with every home view (NopayHomeView::bcView; none in flow A).
//
//   if (auto bc = engine->view().bcView; bc && bc->stage2Offered) offerSecondStage(bc->stage2Minutes);

#include <cstdint>
#include <map>
#include <optional>

#include "app/features/nopay/checks/nopay_check_category.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopayBcView {
  // b or c.
  NopayFlow flow = NopayFlow::b;
  // A pair route was shown with the offer (the engine's price-shown pair flag, else the
  // start reply's pair availability).
  bool pairShown = false;
  // The quiz answers of the last flow B start.
  std::optional<NopayQuizAnswers> answers;
  // The trial status says paused (false without a status).
  bool paused = false;
  // The cause of the pause this app holds open on the server.
  std::optional<NopayPauseCause> pauseCause;
  // The status's pause end time.
  std::optional<time::WallTime> pauseUntil;
  // While a start picks its route: a pair route is being tried.
  bool pairTrying = false;
  // Ladder stage: 0 not connected yet, 1 first stage, 2 second stage.
  int stage = 0;
  // Seconds allowed in the current stage.
  std::optional<std::int64_t> stageSeconds;
  // First-stage minutes: the engine's value, else the start reply's, else 5.
  std::int64_t minutes = 5;
  std::int64_t stage2Minutes = 25;
  // Measured download speed in Mbit/s.
  std::optional<std::int64_t> mbps;
  // Milliseconds of each check category that reported a time.
  std::map<NopayCheckCategory, std::int64_t> checkMs;
  // Flow C only: the test ended and its second stage can still be taken.
  bool stage2Offered = false;

  friend bool operator==(const NopayBcView&, const NopayBcView&) = default;
};

}  // namespace korvel::app
