#pragma once

// StoreReview: the store's rating prompt. It counts successful connects, the days with one and
// the most traffic a session moved, and remembers failures, in the preference
// "store_review.state.v1" (review/store_review_state.h); a rating is only ever asked for in a
// build sold through an app store. This platform has none: the counting and the stored state
// go on, and no rating is requested.
//
//   StoreReview::afterConnect(stillCurrent, succeeded).ignore();   // never waited for
//   StoreReview::onSessionTraffic(bytes, stillCurrent);            // after 20 MiB or more
//
// A rating is asked for only while the caller's test still holds and the home screen's
// momentCheck, which the mounted home page installs, says the moment is calm.
//
// Updates of the stored state run one after another (a chain); a failed one is logged and the
// chain goes on.

#include <functional>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class StoreReview {
 public:
  // Whether this build sells through an app store (the only builds that ask for a rating).
  static constexpr bool storeBuild() { return false; }
  // Records the attempt; a rating would be asked for after a success in a store build while
  // `stillCurrent` holds.
  static toolkit::async::Future<void> afterConnect(std::function<bool()> stillCurrent, bool succeeded);
  // A session moved `bytes` in all: from 20 MiB on, counts as a success of today and keeps
  // the largest session; a rating would be asked for while `stillCurrent` holds.
  static void onSessionTraffic(long long bytes, std::function<bool()> stillCurrent);
  // Queues the record of one connect's outcome; completes when it is stored (or dropped).
  static toolkit::async::Future<void> recordAttempt(bool succeeded);

  // The home screen's test of a calm moment to ask for a rating; empty while no home page is
  // mounted, and then no rating is asked for.
  static inline std::function<bool()> momentCheck;
};

}  // namespace korvel::app
