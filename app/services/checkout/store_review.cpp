#include "app/services/checkout/store_review.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/services/preferences/preferences.h"
#include "app/services/store/review/store_review_state.h"
#include "lib/log/log.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

using toolkit::async::Completer;
using toolkit::async::Future;

// The tail of the update chain.
Future<void>& queueTail() {
  static Future<void>* const tail = new Future<void>();
  return *tail;
}

std::int64_t nowMs() {
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

std::string today() {
  const time::CivilTime local =
      time::localCivil(toolkit::async::Executor::current()->clock().wallNow(), time::processUtcOffset);
  return storeReviewDay(local.year, local.month, local.day);
}

void notSaved(const std::string& why) { log::debug("store_review", "[STORE REVIEW] state not saved: " + why); }

// Reads the state, changes it and writes it back once every earlier update has ended.
Future<void> serialized(std::function<void(StoreReviewState&)> change) {
  Completer<void> done;
  Future<void> previous = queueTail();
  queueTail() = done.future();
  auto run = [change = std::move(change), done]() mutable {
    Preferences::getInstance().onComplete([change, done](const Future<std::shared_ptr<Preferences>>& loaded) mutable {
      if (loaded.hasError()) {
        notSaved("preferences unavailable");
        done.complete();
        return;
      }
      const std::shared_ptr<Preferences> prefs = loaded.value();
      StoreReviewState state = StoreReviewState::fromText(prefs->getString(kStoreReviewStateKey));
      change(state);
      prefs->setString(kStoreReviewStateKey, state.toText()).onComplete([done](const Future<bool>& kept) mutable {
        if (kept.hasError() || !kept.value()) notSaved("storage refused the write");
        done.complete();
      });
    });
  };
  if (!previous.valid() || previous.isReady()) {
    run();
  } else {
    previous.onComplete([run](const Future<void>&) mutable { run(); });
  }
  return done.future();
}

}  // namespace

Future<void> StoreReview::recordAttempt(bool succeeded) {
  const std::int64_t at = nowMs();
  const std::string day = today();
  return serialized([succeeded, at, day](StoreReviewState& state) {
    if (succeeded) {
      state.recordSuccess(at, day);
    } else {
      state.recordFailure(at);
    }
  });
}

// Asking for a rating needs a store build, and then the caller's test and momentCheck; this
// build is none, so neither is asked and the outcome is only counted.
Future<void> StoreReview::afterConnect(std::function<bool()> stillCurrent, bool succeeded) {
  (void)stillCurrent;
  return recordAttempt(succeeded);
}

void StoreReview::onSessionTraffic(long long bytes, std::function<bool()> stillCurrent) {
  (void)stillCurrent;
  if (bytes < kStoreReviewSessionBytes) return;
  const std::int64_t at = nowMs();
  const std::string day = today();
  serialized([bytes, at, day](StoreReviewState& state) { state.recordTraffic(bytes, at, day); }).ignore();
}

}  // namespace korvel::app
