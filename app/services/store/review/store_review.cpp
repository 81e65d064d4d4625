/*
 * Turns connect outcomes and session traffic into queued updates of the stored state, then runs a
 * coroutine that may end in a rating request. Each update reads, changes and writes the one
 * preference, linked behind the update before it through queueTail(). afterConnect and
 * onSessionTraffic wait for their own update first, so reviewFlow reads a state that includes the
 * event. The flow then passes its gates in order: build, delay, moment, stored blocker, server
 * consent, dialog. asked() and queueTail() are process-wide and shared by all flows.
 */
#include "app/services/store/review/store_review.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/checkout/entry/checkout_route.h"
#include "app/services/local_stores/install_channel.h"
#include "app/services/preferences/preferences.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/review/store_rating_dialog.h"
#include "app/services/store/review/store_review_blocker.h"
#include "app/services/store/review/store_review_consent.h"
#include "app/services/store/review/store_review_event.h"
#include "app/services/store/review/store_review_state.h"
#include "app/utils/navigation/tv_device.h"
#include "lib/log/log.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::Task;

constexpr const char* kTag = "store_review";

// The tail of the update chain.
Future<void>& queueTail() {
  static Future<void>* const tail = new Future<void>();
  return *tail;
}

// A review was attempted in this process run.
bool& asked() {
  static bool value = false;
  return value;
}

std::int64_t nowMs() {
  // The executor's clock stamps the state and is also what the blocker's ages are measured
  // against, so both sides must keep using it.
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

std::string today() {
  const time::CivilTime local =
      time::localCivil(toolkit::async::Executor::current()->clock().wallNow(), time::processUtcOffset);
  return storeReviewDay(local.year, local.month, local.day);
}

void notSaved(const std::string& why) { log::debug(kTag, "[STORE REVIEW] state not saved: " + why); }

// The store this build sells through: Google Play where its plug-in is installed, else another
// (always another on this platform, which installs no store).
StorePlatform storePlatform() {
  const StorePlugin* plugin = storePlugin();
  return plugin != nullptr && plugin->kind() == StoreKind::googlePlay ? StorePlatform::play : StorePlatform::other;
}

// The first test is needed because calling an empty std::function throws; with no check set, the
// moment does not hold.
bool momentHolds() { return StoreReview::momentCheck && StoreReview::momentCheck(); }

// Reads the state, changes it and writes it back once every earlier update has ended.
Future<void> serialized(std::function<void(StoreReviewState&)> change) {
  Completer<void> done;
  Future<void> previous = queueTail();
  // The new tail is in place before the change runs, so an update requested meanwhile lines up
  // behind this one and not beside it.
  queueTail() = done.future();
  auto run = [change = std::move(change), done]() mutable {
    Preferences::getInstance().onComplete([change, done](const Future<std::shared_ptr<Preferences>>& loaded) mutable {
      if (loaded.hasError()) {
        notSaved("preferences unavailable");
        // Completed on failure too: otherwise every later update would wait on this one without
        // end.
        done.complete();
        return;
      }
      const std::shared_ptr<Preferences> prefs = loaded.value();
      // Read here, when the update's turn has come, and not when it was queued. Two successes
      // queued on a stored count of 2 give 3 and then 4; reading early would give 3 twice.
      StoreReviewState state = StoreReviewState::fromText(prefs->getString(kStoreReviewStateKey));
      change(state);
      prefs->setString(kStoreReviewStateKey, state.toText()).onComplete([done](const Future<bool>& kept) mutable {
        if (kept.hasError() || !kept.value()) notSaved("storage refused the write");
        done.complete();
      });
    });
  };
  // An invalid tail means nothing was queued yet, and a ready one has ended; in both cases the
  // update starts within this call.
  if (!previous.valid() || previous.isReady()) {
    run();
  } else {
    previous.onComplete([run](const Future<void>&) mutable { run(); });
  }
  return done.future();
}

// The stored state; preferences that cannot be read give the empty state.
Task<StoreReviewState> readState() {
  StoreReviewState state;
  try {
    const Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await loading;
    state = StoreReviewState::fromText(prefs->getString(kStoreReviewStateKey));
  } catch (const std::exception&) {
    // The empty state has 0 successes, which the blocker answers with "few_connections", so
    // unreadable preferences lead to no prompt.
    state = StoreReviewState{};
  }
  co_return state;
}

// "store_review_requested" with the state as it stands now; a failure to record is ignored.
Task<void> recordRequested(std::string result) {
  try {
    const Task<StoreReviewState> reading = readState();
    const StoreReviewState state = co_await reading;
    const Future<void> recorded = TrialOfferAnalytics::recordEvent(
        kStoreReviewEvent, storeReviewEventProps(result, InstallChannelService::current(), state));
    co_await recorded;
  } catch (const std::exception&) {
  }
}

Task<void> reviewFlow(std::function<bool()> stillCurrent, time::Duration wait) {
  // Only flows that start after an attempt are stopped here; the flag is set further down, past
  // the stored rules.
  if (asked()) co_return;
  std::string skipped;
  try {
    if (!StoreReview::storeBuild()) co_return;
    co_await toolkit::async::delay(wait);
    // Tested after the wait, since the connection or the screen may have changed during it.
    if (!stillCurrent() || !momentHolds()) co_return;
    const Task<StoreReviewState> reading = readState();
    const StoreReviewState state = co_await reading;
    // Ends with asked() still false, so a later success in the same run can try again.
    if (storeReviewBlocker(state, nowMs())) co_return;
    // Set before the server is asked, so a refusal, a time-out or a missing dialog also uses up
    // the attempt for flows that start later in this run.
    asked() = true;
    const Task<bool> asking = askStoreReviewConsent();
    const bool consents = co_await asking;
    if (!consents) {
      const std::int64_t at = nowMs();
      // Only a real "no" is stored and holds the prompt back for 7 days. A time-out throws past
      // this line and leaves serverNo as it was.
      const Future<void> refused = serialized([at](StoreReviewState& s) { s.serverNo = at; });
      co_await refused;
      co_return;
    }
    // The server's answer can take seconds, so the moment is tested again before the dialog is
    // looked up.
    if (!stillCurrent() || !momentHolds()) co_return;
    StoreRatingDialog* dialog = storeRatingDialog();
    bool available = false;
    if (dialog != nullptr) {
      const Future<bool> availability = dialog->isAvailable();
      available = co_await availability;
    }
    // Reported without touching lastRequest, so no 120-day cooldown begins when nothing could be
    // shown.
    if (!available) {
      const Task<void> reporting = recordRequested("unavailable");
      co_await reporting;
      co_return;
    }
    const std::int64_t at = nowMs();
    // Stored before the dialog is requested, so a request that then fails starts the cooldown as
    // well.
    const Future<void> noted = serialized([at](StoreReviewState& s) { s.lastRequest = at; });
    co_await noted;
    std::string result = "requested";
    std::string failure;
    // Has its own handlers so that a failed request is still recorded, as "error", and does not
    // end the flow as skipped.
    try {
      const Future<void> request = dialog->requestReview();
      co_await request;
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown error";
    }
    if (!failure.empty()) {
      result = "error";
      log::debug(kTag, "[STORE REVIEW] request failed: " + failure);
    }
    const Task<void> reporting = recordRequested(result);
    co_await reporting;
  } catch (const std::exception& e) {
    skipped = e.what();
  } catch (...) {
    skipped = "unknown error";
  }
  if (!skipped.empty()) log::debug(kTag, "[STORE REVIEW] skipped: " + skipped);
}

}  // namespace

bool StoreReview::storeBuild() {
  // A TV console is ruled out first, whatever store plug-in is installed.
  if (TvDevice::isOn()) return false;
  return storePlatform() != StorePlatform::other;
}

Future<void> StoreReview::recordAttempt(bool succeeded) {
  // Time and date are taken at the call, not when the queued change runs, so waiting behind other
  // updates does not shift them.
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

Task<void> StoreReview::maybeAskAfterConnect(std::function<bool()> stillCurrent, time::Duration delay) {
  return reviewFlow(std::move(stillCurrent), delay);
}

namespace {

Task<void> afterConnectFlow(std::function<bool()> stillCurrent, bool succeeded) {
  const Future<void> recorded = StoreReview::recordAttempt(succeeded);
  // The flow must see this success: with 2 stored, the third connect has to be written before the
  // blocker compares 3 with its minimum.
  co_await recorded;
  if (!succeeded) co_return;
  const Task<void> flow = StoreReview::maybeAskAfterConnect(std::move(stillCurrent));
  co_await flow;
}

Task<void> trafficFlow(std::function<bool()> stillCurrent, Future<void> recorded) {
  co_await recorded;
  const Task<void> flow = StoreReview::maybeAskAfterConnect(std::move(stillCurrent), time::Duration::zero());
  co_await flow;
}

}  // namespace

Future<void> StoreReview::afterConnect(std::function<bool()> stillCurrent, bool succeeded) {
  return afterConnectFlow(std::move(stillCurrent), succeeded).future();
}

void StoreReview::onSessionTraffic(long long bytes, std::function<bool()> stillCurrent) {
  // A smaller session leaves no trace: 20,971,519 bytes change neither the count nor the largest
  // session.
  if (bytes < kStoreReviewSessionBytes) return;
  const std::int64_t at = nowMs();
  const std::string day = today();
  // Queued during this call, so its place in the chain is fixed before the coroutine starts
  // waiting for it.
  const Future<void> recorded =
      serialized([bytes, at, day](StoreReviewState& state) { state.recordTraffic(bytes, at, day); });
  trafficFlow(std::move(stillCurrent), recorded).future().ignore();
}

void StoreReview::resetForTesting() {
  // Both must be cleared together: a tail left pending by one test would hold up the updates of
  // the next.
  asked() = false;
  queueTail() = Future<void>();
}

}  // namespace korvel::app
