// The recorder's entry points (declared in analytics/trial_offer_analytics.h): building,
// routing by account, the pending list and its sign-out watch, app opens, the device id and
// native notice facts.

#include "app/services/analytics/trial_offer_analytics.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/nopay/nopay_correlation.h"
#include "app/services/analytics/recorder/analytics_event_builder.h"
#include "app/services/analytics/recorder/checked_preference_write.h"
#include "app/services/analytics/recorder/first_open.h"
#include "app/services/analytics/recorder/native_notice_fact.h"
#include "app/services/analytics/recorder/pending_events.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/trial_offer.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/diagnostics/diagnostic_redaction.h"
#include "app/services/store/ids/store_product_ids.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/crypto/uuid.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "analytics";
// Warm app opens are counted at most once in this long.
constexpr auto kWarmOpenSpacing = std::chrono::minutes(30);
// How much of a sign-in failure's reason an event carries.
constexpr std::size_t kAuthReasonLimit = 80;

struct RecorderState {
  // Shared by the callers of deviceId(), so that several early callers wait for one load and get
  // one id.
  std::optional<Future<std::string>> deviceId;
  // Time of the last app open that was counted, cold or warm. Empty at the start and after
  // reset(), in which case the next warm open counts whatever the time.
  std::optional<time::WallTime> lastAppOpen;
  // The revision counter the sign-out watch listens to (a new API client brings a new one).
  const AccountRevision* watchedRevision = nullptr;
  // Keeps ensureContextSource() to one installation per process; reset() leaves it set.
  bool contextSourceSet = false;
};

RecorderState& state() {
  // Since it is never destroyed, code that still runs while statics are torn down at exit can use
  // the state.
  static auto* const s = new RecorderState;  // process-wide, never freed
  return *s;
}

Future<void> done() { return toolkit::async::makeReadyFuture(); }

// The current executor's clock comes first, so code run under an executor with its own clock, as
// in a test, sees that clock's time. The system clock serves calls made outside any executor.
time::WallTime wallNow() {
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) return executor->clock().wallNow();
  return time::SystemClock::instance().wallNow();
}

// The journal writer fills in the context of the events it writes (anonymous events get
// theirs there) from the same source the recorder merges.
void ensureContextSource() {
  RecorderState& s = state();
  if (s.contextSourceSet) return;
  AnalyticsQueueWriter::setContextSource([] { return diagnosticContext(); });
  s.contextSourceSet = true;
}

// An empty owner counts as none, so the callers have one case to test: an event with a token but
// no owner goes to the pending list and never to a queue with an empty account name.
std::optional<std::string> currentOwner() {
  std::optional<std::string> owner = MyAPI::trialAnalyticsOwner();
  if (owner && owner->empty()) return std::nullopt;
  return owner;
}

// The same future is ignored and returned, so the caller of an entry point may either drop it or
// wait for it.
Future<void> quietly(Future<void> handedOn) {
  handedOn.ignore();
  return handedOn;
}

// Runs as a step of the writer, not directly: an append queued earlier has then finished its read
// and write of the list and cannot put it back after the removal.
Task<> forgetPendingTask() {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  Future<bool> removed = prefs->remove(TrialOfferAnalytics::kPendingKey);
  (void)co_await removed;
}

// Pending events never survive a sign-out: each revision change while no access token is
// held removes the list (through the writer, after whatever is queued before).
void installSignOutWatch() {
  RecorderState& s = state();
  AccountRevision& revision = MyAPI::accountRevision();
  // Called for every pending event. Comparing the counter's address adds one listener per counter
  // instead of one per event.
  if (s.watchedRevision == &revision) return;
  s.watchedRevision = &revision;
  revision.addListener([] {
    // With a token held the list stays, even if the account changed: each entry carries the
    // revision it was recorded under, and _migratePending passes that on for judgement together
    // with the current one.
    if (MyAPI::auth()) return;
    AnalyticsQueueWriter::serialize([] { return forgetPendingTask(); }).ignore();
  });
}

// Reads the whole list, adds one entry and writes it all back, so it must run inside
// AnalyticsQueueWriter::serialize. Two overlapping runs could both read [a] and write [a, b] and
// [a, c], and one event would be gone.
Task<> appendPendingTask(json::Json event, int revision, std::string processTag) {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  std::vector<std::string> list =
      prefs->getStringList(TrialOfferAnalytics::kPendingKey).value_or(std::vector<std::string>{});
  list.push_back(pendingEntryText(event, revision, processTag));
  // Not checked: a list the store did not keep loses this one event.
  Future<bool> stored = prefs->setStringList(TrialOfferAnalytics::kPendingKey, std::move(list));
  (void)co_await stored;
  AnalyticsQueueWriter::armPeriodicFlush();
}

// The revision and the tag are the caller's, fixed before the step is queued. An event recorded at
// revision 3 is stored with 3 even if the account has moved on to 4 by the time the step runs.
Future<void> enqueuePending(json::Json event, int revision, std::string processTag) {
  installSignOutWatch();
  return AnalyticsQueueWriter::serialize([event = std::move(event), revision, processTag = std::move(processTag)] {
    // The task takes its parameters by value, so the coroutine owns its copies and does not depend
    // on the lambda living until it ends.
    return appendPendingTask(event, revision, processTag);
  });
}

// The routing of an event for an owner (or for the current token without one): the context
// merged now, then the owner's queue, the pending list, or nothing while signed out.
Future<void> enqueueRouted(const std::optional<std::string>& owner, json::Json event) {
  event = withDiagnosticContext(std::move(event));
  // A given owner is enough, and the token is not looked at: recordEventForOwner can queue an
  // event for an account that is not the one signed in.
  if (owner && !owner->empty()) {
    return AnalyticsQueueWriter::enqueue(AnalyticsQueueWriter::accountQueue(*owner), std::move(event));
  }
  if (!MyAPI::auth()) return done();
  return enqueuePending(std::move(event), MyAPI::accountRevision().value(), TrialOfferAnalytics::processTag());
}

Future<void> sendAnonymous(json::Json event) {
  return AnalyticsQueueWriter::enqueue(AnalyticsQueueWriter::kAnonymousQueue, std::move(event));
}

// Runs one entry point: nothing while the diagnostics are off, and no failure ever reaches
// the caller.
template <class Body>
Future<void> recording(const char* what, Body&& body) {
  // The body runs before this returns, which is why the entry points may capture their arguments
  // by reference; whatever is needed later has to be copied or moved into the event. The handlers
  // catch what is thrown up to the moment the future exists, and quietly() takes care of the
  // future itself.
  try {
    if (!diagnosticsEnabled()) return done();
    ensureContextSource();
    return quietly(std::forward<Body>(body)());
  } catch (const std::exception& e) {
    log::debug(kLogTag, std::string("[analytics] ") + what + " not recorded: " + e.what());
  } catch (...) {
    log::debug(kLogTag, std::string("[analytics] ") + what + " not recorded");
  }
  return done();
}

Task<std::string> loadDeviceId() {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  // A stored value that is not a standard UUID text is treated like a missing one and replaced by
  // a fresh id.
  if (std::optional<std::string> stored = prefs->getString(TrialOfferAnalytics::kDeviceIdKey);
      stored && crypto::isStandardUuidText(*stored)) {
    co_return *stored;
  }
  std::string fresh = crypto::uuidV4();
  Task<> write = checkedPreferenceWrite(prefs, prefs->setString(TrialOfferAnalytics::kDeviceIdKey, fresh));
  // The write is awaited before the id is handed out. If it throws, no id is returned, the load
  // counts as failed and the next deviceId() call starts another.
  co_await write;
  co_return fresh;
}

// Waits for the creating step before it flushes, so the flush starts with that step's work already
// done. An exception from the step ends the task before the flush; recordAppOpen hides it through
// bothDone.
Task<> prepareThenFlush() {
  Future<void> prepared = AnalyticsQueueWriter::serialize([] { return prepareFirstOpen(true); });
  co_await prepared;
  Future<void> flushed = TrialOfferAnalytics::flush();
  co_await flushed;
}

// Completes without an error once both have ended. The separate handlers matter: with one around
// both, a failure of the first would skip the wait for the second.
Task<> bothDone(Future<void> first, Future<void> second) {
  try {
    co_await first;
  } catch (...) {
  }
  try {
    co_await second;
  } catch (...) {
  }
}

// Unlike the other steps it lets failures out: a record that cannot be written as JSON, or an
// append that throws, reaches whoever waits for the result. Delivery starts after the append and
// is not waited for, so a fact counts as stored whether or not the network answers.
Task<> appendNativeFactTask(std::string queue, json::Json record) {
  DiagnosticEventJournal journal = co_await DiagnosticEventJournal::open();
  json::Result<std::string> line = json::writeCompact(record, json::Utf8Policy::ReplaceInvalid);
  if (!line.ok()) throw std::invalid_argument("Invalid native notice fact");
  Task<> appended = journal.append(std::move(queue), std::move(line).value());
  co_await appended;
  AnalyticsQueueWriter::deliver().ignore();
}

}  // namespace

// Made on first use and unchanged until the process ends. Pending entries carry it next to the
// revision, so an entry from an earlier run can be told from one of this run even when the
// revision numbers are equal.
const std::string& TrialOfferAnalytics::processTag() {
  static const auto* const tag = new std::string(crypto::uuidV4());
  return *tag;
}

json::Json TrialOfferAnalytics::_event(const std::string& name, const json::Json& props) {
  return buildAnalyticsEvent(name, props);
}

Future<void> TrialOfferAnalytics::recordEvent(const std::string& name, const json::Json& props) {
  return recording("recordEvent", [&] { return enqueueRouted(currentOwner(), _event(name, props)); });
}

Future<void> TrialOfferAnalytics::recordEventForOwner(const std::optional<std::string>& owner, const std::string& name,
                                                      const json::Json& props) {
  return recording("recordEventForOwner", [&] { return enqueueRouted(owner, _event(name, props)); });
}

// Differs from recordEvent when signed out: the event goes to the anonymous queue instead of being
// dropped. With a token the routing is the same, including the pending list while the owner is
// unknown.
Future<void> TrialOfferAnalytics::recordAnywhere(const std::string& name, const json::Json& props) {
  return recording("recordAnywhere", [&] {
    json::Json event = _event(name, props);
    if (!MyAPI::auth()) return sendAnonymous(std::move(event));
    return enqueueRouted(currentOwner(), std::move(event));
  });
}

// Fixes token, owner, revision and process tag now and uses them for every later call. A recorder
// captured under one account keeps writing to that account's queue after a switch to another, and
// one captured while signed out stays anonymous after a sign-in.
DiagnosticRecorder TrialOfferAnalytics::captureDiagnosticRecorder() {
  const bool token = MyAPI::auth();
  const std::optional<std::string> owner = currentOwner();
  const int revision = MyAPI::accountRevision().value();
  const std::string process = processTag();
  return [token, owner, revision, process](const std::string& name, const json::Json& props) {
    recording("captured recorder", [&] {
      json::Json event = _event(name, props);
      if (!token) return sendAnonymous(std::move(event));
      if (owner) return enqueueRouted(owner, std::move(event));
      return enqueuePending(std::move(event), revision, process);
    }).ignore();
  };
}

// Joins the same four values that captureDiagnosticRecorder() fixes, so a holder can compare two
// scopes to see whether its recorder still fits. With a token, no known owner and revision 3 it is
// "true|null|3|" followed by the process tag.
std::string TrialOfferAnalytics::diagnosticRecorderScope() {
  const std::optional<std::string> owner = currentOwner();
  return std::string(MyAPI::auth() ? "true" : "false") + "|" + owner.value_or("null") + "|" +
         std::to_string(MyAPI::accountRevision().value()) + "|" + processTag();
}

Future<void> TrialOfferAnalytics::screenView(const std::string& screen) {
  try {
    // Set before the event is recorded, so the context merged into it is read after the change. A
    // failure here does not cost the event.
    setDiagnosticScreen(screen);
  } catch (...) {
  }
  json::Json props = json::Json::object();
  props["screen"] = screen;
  return recordAnywhere("screen_view", props);
}

Future<void> TrialOfferAnalytics::authFailed(const std::string& name, const json::Json& props, const std::string& method,
                                             const std::optional<std::string>& reason) {
  return recording("authFailed", [&] {
    // Later writes win: the correlation replaces equal keys from the caller, and method and reason
    // replace both. Properties that are not an object are dropped, and the event is still
    // recorded.
    json::Json all = props.is_object() ? props : json::Json::object();
    const json::Json correlation = NopayCorrelation::propsFor(name);
    for (auto it = correlation.begin(); it != correlation.end(); ++it) all[it.key()] = it.value();
    all["method"] = method;
    // The reason is free text from a failed sign-in: it is cleaned like every other.
    const std::string cleaned = reason ? diagnosticText(*reason, kAuthReasonLimit) : std::string();
    // A missing reason and one that is empty after cleaning both become "unknown", so the key is
    // there in every case.
    all["reason"] = cleaned.empty() ? std::string("unknown") : cleaned;
    return recordAnywhere(name, all);
  });
}

Future<void> TrialOfferAnalytics::record(const std::string& name, const TrialOffer& offer, const std::string& placement,
                                         const std::optional<std::string>& reason) {
  return recording("record", [&] {
    json::Json props = json::Json::object();
    props["placement"] = placement;
    props["offer_version"] = "trial_welcome_v1";
    props["product_id"] = offer.productId();
    props["trial_days"] = offer.days;
    props["term_months"] = offer.months;
    props["billing"] = "gateway";
    if (offer.cryptoOnly()) props["route"] = "crypto_one_time";
    // Without a reason the key is left out rather than written as null; the same holds for route.
    if (reason) props["reason"] = *reason;
    return enqueueRouted(currentOwner(), stampAnalyticsRecord(name, props));
  });
}

Future<void> TrialOfferAnalytics::recordPurchase(const std::string& name, const std::string& productId,
                                                 const PurchaseEventDetails& details) {
  return recording("recordPurchase", [&] {
    json::Json props = json::Json::object();
    props["placement"] = "checkout";
    props["product_id"] = productId;
    props["vpn_tier"] = isSharedStoreProductId(productId) ? "shared" : "personal";
    if (details.detail && !details.detail->empty()) props["detail"] = *details.detail;
    if (details.reason) props["reason"] = *details.reason;
    // Copied after the fixed properties and before ok and elapsed_ms, so on an equal key the
    // verification replaces the former and gives way to the latter.
    if (details.verification) {
      const json::Json verification = details.verification->props(details.verificationStage);
      for (auto it = verification.begin(); it != verification.end(); ++it) props[it.key()] = it.value();
    }
    // Written whenever a value was given, so ok = false differs from an outcome that is not known,
    // where the key is missing.
    if (details.ok) props["ok"] = *details.ok;
    if (details.elapsedMs) props["elapsed_ms"] = *details.elapsedMs;
    return enqueueRouted(currentOwner(), stampAnalyticsRecord(name, props));
  });
}

Future<void> TrialOfferAnalytics::recordAppOpen(bool coldStart) {
  try {
    RecorderState& s = state();
    const time::WallTime now = wallNow();
    // After an open counted at 10:00, a warm one at 10:20 is skipped and does not move the time,
    // and one at 10:30 counts, because 30 minutes is not less than the spacing. If the clock was
    // set back, now lies before the last open and the open counts; without that test the negative
    // difference would suppress it.
    if (!coldStart && s.lastAppOpen && now >= *s.lastAppOpen && now - *s.lastAppOpen < kWarmOpenSpacing) {
      return done();
    }
    s.lastAppOpen = now;
    Future<void> firstOpen = done();
    // Started before app_open is recorded, so the first-open step is asked for ahead of the event.
    // Warm opens never create it.
    if (coldStart && diagnosticsEnabled()) {
      ensureContextSource();
      Task<> prepared = prepareThenFlush();
      firstOpen = prepared.future();
    }
    json::Json props = json::Json::object();
    props["cold"] = coldStart;
    Future<void> opened = recordAnywhere("app_open", props);
    Task<> both = bothDone(firstOpen, opened);
    return quietly(both.future());
  } catch (...) {
    return done();
  }
}

Future<void> TrialOfferAnalytics::flush() {
  try {
    ensureContextSource();
    // Passes create = false, unlike the cold start. Delivery is started without waiting for this
    // step; the returned future covers both, whatever their results.
    Future<void> prepared = _prepareFirstOpen(false);
    Future<void> delivered = AnalyticsQueueWriter::deliver();
    Task<> both = bothDone(prepared, delivered);
    return quietly(both.future());
  } catch (...) {
    return done();
  }
}

Future<void> TrialOfferAnalytics::_prepareFirstOpen(bool create) {
  return AnalyticsQueueWriter::serialize([create] { return prepareFirstOpen(create); });
}

json::Json TrialOfferAnalytics::firstOpenInProgress() { return firstOpenEventInProgress(); }

Future<std::string> TrialOfferAnalytics::deviceId() {
  std::optional<Future<std::string>>& load = state().deviceId;
  // A running or successful load is shared; one that ended in an error is replaced. Without the
  // sharing, two callers on a new install could each generate an id and store it over the other's.
  if (load && !(load->isReady() && load->hasError())) return *load;
  load = loadDeviceId().future();
  return *load;
}

// Does not go through recording(): the diagnostics switch is not consulted, and the caller gets
// the failures, since it has to know whether the fact was stored.
Future<void> TrialOfferAnalytics::appendNativeNoticeFactDurably(const std::string& eventId, const std::string& owner,
                                                                const std::string& state, std::int64_t ts) {
  std::optional<json::Json> record = nativeNoticeFactRecord(eventId, owner, state, ts);
  if (!record) {
    // Invalid arguments are reported through the future, so the caller has one place to handle
    // errors.
    return toolkit::async::makeFailedFuture<void>(std::make_exception_ptr(std::invalid_argument("Invalid native notice fact")));
  }
  return AnalyticsQueueWriter::serialize(
      [queue = AnalyticsQueueWriter::accountQueue(owner), record = std::move(*record)] {
        return appendNativeFactTask(queue, record);
      },
      true);
}

std::vector<std::string> TrialOfferAnalytics::_migratePending(Preferences& prefs, bool remove) {
  const std::optional<std::vector<std::string>> list = prefs.getStringList(kPendingKey);
  if (!list || list->empty()) return {};
  std::vector<std::string> events = acceptedPendingEvents(
      *list, {.currentRevision = MyAPI::accountRevision().value(),
              .processTag = processTag(),
              .restoredRevision = TokenRefresh::sessionRestoredRevision()});
  // The whole list goes, with the entries that were not accepted. With remove = false the list can
  // be read without using it up.
  if (remove) prefs.remove(kPendingKey).ignore();
  return events;
}

void TrialOfferAnalytics::reset() {
  RecorderState& s = state();
  s.deviceId.reset();
  s.lastAppOpen.reset();
  // Makes the next pending event install the sign-out watch again. The process tag and the
  // installed context source are kept.
  s.watchedRevision = nullptr;
  forgetFirstOpenInProgress();
}

}  // namespace korvel::app
