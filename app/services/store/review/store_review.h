#pragma once

// StoreReview: the store's rating prompt. It counts successful connects, the days with one and
// the most traffic a session moved, and remembers failures, requests and the server's
// refusals, in the preference "store_review.state.v1" (review/store_review_state.h). It asks
// for a rating in the store's own dialog only after a success, at a calm moment on the home
// screen, when the stored state allows it (review/store_review_blocker.h) and then the server
// agrees (review/store_review_consent.h); at most once per process run.
//
//   StoreReview::afterConnect(stillCurrent, succeeded).ignore();   // never waited for
//   StoreReview::onSessionTraffic(bytes, stillCurrent);            // from 20 MiB on
//
// Only a store build asks: one with an app store (a Google Play plug-in installed) that is no
// TV console. This platform has no store, so nothing is asked; the counting and the stored
// state go on all the same. Where a store is but no rating dialog (review/store_rating_dialog.h),
// the attempt is reported as "unavailable".
//
// Updates of the stored state run one after another (a chain); a failed one is logged and the
// chain goes on.

#include <chrono>
#include <functional>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class StoreReview {
 public:
  // How long after a successful connect the prompt waits before it looks at the moment.
  static constexpr std::chrono::seconds kAfterConnectDelay{3};

  // Whether this build sells through an app store (the only builds that ask for a rating).
  static bool storeBuild();
  // Records the attempt; after a success, runs the review flow with the default delay.
  static toolkit::async::Future<void> afterConnect(std::function<bool()> stillCurrent, bool succeeded);
  // A session moved `bytes` in all: above 20,971,519 it counts as a success of today, keeps
  // the largest session, and then runs the review flow without a delay.
  static void onSessionTraffic(long long bytes, std::function<bool()> stillCurrent);
  // Queues the record of one connect's outcome; completes when it is stored (or dropped).
  static toolkit::async::Future<void> recordAttempt(bool succeeded);
  // The review flow: asks for a rating when everything agrees while `stillCurrent` holds;
  // never fails (what goes wrong is logged as skipped).
  static toolkit::async::Task<void> maybeAskAfterConnect(std::function<bool()> stillCurrent,
                                                         time::Duration delay = kAfterConnectDelay);

  // The home screen's test of a calm moment to ask for a rating; empty while no home page is
  // mounted, and then no rating is asked for.
  static inline std::function<bool()> momentCheck;

  // For tests only: forgets this process run's attempt and the update chain.
  static void resetForTesting();
};

}  // namespace korvel::app
