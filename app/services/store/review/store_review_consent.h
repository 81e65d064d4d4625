#pragma once

// askStoreReviewConsent: whether the server agrees that the rating prompt may ask now. Signed
// out the answer is no, without a call. Otherwise the account info is asked with the review
// prompt header ("X-Review-Prompt": "1"), bounded to 8 s, and the answer is its
// "review_prompt_eligible" flag (no when the reply carries no data). A time-out fails the task
// with TimeoutException: that is no answer, not a refusal.
//
//   const bool consents = co_await askStoreReviewConsent();

#include <chrono>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::chrono::seconds kStoreReviewConsentBound{8};

toolkit::async::Task<bool> askStoreReviewConsent();

}  // namespace korvel::app
