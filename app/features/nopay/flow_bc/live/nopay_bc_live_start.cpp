// Flow B's start: the engine's start with the route pick waiting for the quiz's plan.

#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Tells start replies apart: each start issues its own trial.
struct ReplyMark {
  std::int64_t trialId = 0;
  std::string secret;
  friend bool operator==(const ReplyMark&, const ReplyMark&) = default;
};

// No reply gives no mark, which differs from every real mark, so the first reply ever received
// counts as new.
std::optional<ReplyMark> markOf(const std::optional<NopayStart>& start) {
  if (!start) return std::nullopt;
  return ReplyMark{start->trialId, start->trialSecret};
}

}  // namespace

// Turns a start reply into the quiz's facts before anything is measured, hence 0 ms for each exit.
// Null candidates are skipped, and missing minutes become 15. Entry fields are filled only when a
// pair is available and the first entry exists.
NopayQuizStarted NopayBcLive::_started(const NopayStart& start, std::string network) {
  NopayQuizStarted facts;
  if (start.country) {
    facts.homeCountry = start.country->code;
    facts.homeCountryName = start.country->name;
  }
  if (start.directCountry) {
    facts.directCountry = start.directCountry->code;
    facts.directCountryName = start.directCountry->name;
  }
  facts.network = std::move(network);
  facts.minutes = start.minutes ? static_cast<int>(*start.minutes) : 15;
  for (const std::shared_ptr<const Candidate>& single : start.singles) {
    if (!single) continue;
    facts.exits.push_back(NopayQuizExit{.cid = single->cid,
                                        .country = single->country,
                                        .countryName = single->countryName,
                                        .ms = 0,
                                        .ruOpen = single->ruOpen});
  }
  if (start.pairAvailable && !start.entries.empty() && start.entries.front()) {
    const EntryCandidate& entry = *start.entries.front();
    facts.entryCountry = entry.country;
    facts.entryCountryName = entry.countryName;
    facts.entryCity = entry.cityName;
  }
  return facts;
}

// Builds the same kind of exit list with the pick's times. `start` may be null: the pair then
// counts as unavailable and the home country stays unset.
NopayQuizMeasure NopayBcLive::_measure(const NopayPickMeasurement& measurement, const NopayStart* start) {
  NopayQuizMeasure m;
  for (const std::shared_ptr<const Candidate>& single : measurement.singles) {
    if (!single) continue;
    // A candidate without a measured time is kept with 0 ms, so 0 means unknown and not fast.
    auto ms = measurement.msByCid.find(single->cid);
    m.exits.push_back(NopayQuizExit{.cid = single->cid,
                                    .country = single->country,
                                    .countryName = single->countryName,
                                    .ms = ms == measurement.msByCid.end() ? 0 : static_cast<int>(ms->second),
                                    .ruOpen = single->ruOpen});
  }
  m.entryCount = static_cast<int>(measurement.entries.size());
  m.pairAvailable = start != nullptr && start->pairAvailable;
  if (start != nullptr && start->country) m.homeCountry = start->country->code;
  if (!measurement.entries.empty() && measurement.entries.front()) {
    // The pair's exit shown to the quiz is the rank 1 exit of the first entry; other entries only
    // add to the count.
    if (const ExitOption* exit = measurement.entries.front()->exitByRank(1)) {
      m.pairExitCountryName = exit->countryName;
      m.pairExitCountry = exit->country;
    }
  }
  return m;
}

async::Future<NopayStartResult> NopayBcLive::startWithQuiz(std::shared_ptr<NopayQuizSession> session,
                                                           std::string attemptId, bool otherVpnAccepted) {
  return startTask(shared_from_this(), std::move(session), std::move(attemptId), otherVpnAccepted);
}

// Hooks the session into one engine start: a feed listener reports the start reply, the plan hook
// makes the pick wait, and both are removed once the start is over.
async::Task<NopayStartResult> NopayBcLive::startTask(Self self, std::shared_ptr<NopayQuizSession> session,
                                                     std::string attemptId, bool otherVpnAccepted) {
  auto engine = self->_engine.lock();
  // A second quiz start while one runs would take over the first one's plan hook.
  if (!engine || self->_disposed || self->_quizStarting || !session) {
    // A refused start still ends its session, so a page waiting for the started or measure signal
    // is released.
    if (session) session->end();
    co_return NopayStartResult{.kind = NopayStartResultKind::busy};
  }
  // Set before the first wait, so a second call on the event loop finds it and gets busy.
  self->_quizStarting = true;
  self->_answers.reset();
  const std::string network = kNetwork;
  const std::shared_ptr<NopayFeed> feed = engine->parts().feed;

  // 2-3: only a start reply other than the one left over from an earlier start marks the
  // session started.
  const std::optional<ReplyMark> leftOver = markOf(feed->start());
  std::weak_ptr<NopayFeed> weakFeed = feed;
  std::weak_ptr<NopayQuizSession> weakSession = session;
  // The feed keeps this listener, so it holds the feed weakly to avoid a cycle. Once `started` is
  // set, later notifications do nothing.
  const auto listener = feed->addListener([weakFeed, weakSession, leftOver, network] {
    auto feed = weakFeed.lock();
    auto session = weakSession.lock();
    if (!feed || !session || session->started) return;
    const std::optional<NopayStart>& start = feed->start();
    if (start && markOf(start) != leftOver) session->markStarted(_started(*start, network));
  });

  // 4: the pick asks for its plan with what it measured.
  std::weak_ptr<NopayBcLive> weakSelf = self;
  // The hook holds the session strongly, so the session lasts while the pick waits for a plan;
  // setPlanHook(nullptr) below lets go of it.
  engine->setPlanHook([weakSelf, weakFeed, session, network](NopayPickMeasurement measurement)
                          -> async::Future<std::optional<NopayPickPlan>> {
    auto feed = weakFeed.lock();
    // Points into the feed's own reply, so it is used only before the wait begins and is not
    // captured by the continuation.
    const NopayStart* start = feed && feed->start() ? &*feed->start() : nullptr;
    // Covers a reply the listener has not marked, so the quiz gets its facts before the
    // measurement.
    if (start != nullptr && !session->started) session->markStarted(_started(*start, network));
    NopayQuizMeasure measure = _measure(measurement, start);
    return session->waitForPlan(measurement, std::move(measure))
        .then([weakSelf, session](const std::optional<NopayPickPlan>& plan) {
          // Copied when the plan signal completes, before the pick receives the plan. A cancel
          // also passes here, with whatever answers the session holds.
          if (auto self = weakSelf.lock()) self->_answers = session->answers;
          return plan;
        });
  });

  // 5-6: the start, then the clean-up whatever its outcome.
  std::optional<NopayStartResult> result;
  // Keeping the exception lets success and failure share one clean-up; it is thrown on only after
  // the hook, listener and session are dealt with.
  std::exception_ptr failure;
  try {
    async::Future<NopayStartResult> starting = engine->start(std::move(attemptId), otherVpnAccepted);
    result = co_await starting;
  } catch (...) {
    failure = std::current_exception();
  }
  feed->removeListener(listener);
  engine->setPlanHook(nullptr);
  session->end();
  // Cleared last: until then a new quiz start is refused, so this clean-up can't remove a newer
  // start's hook.
  self->_quizStarting = false;
  if (failure) std::rethrow_exception(failure);
  co_return *result;
}

}  // namespace korvel::app
