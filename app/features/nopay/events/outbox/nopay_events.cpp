/*
 * Stamps, queues, stores and sends events. log appends to the queue, starts a preference write and
 * arms the timer; the timer calls flush, which runs flushOnce, and that drains the queue batch by
 * batch until it is empty, held or failing. Whatever is left is scheduled again with the retry
 * delay. Coroutines suspend while other calls change the queue, so the code matches items by event
 * id, not by position.
 */
#include "app/features/nopay/events/outbox/nopay_events.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/events/outbox/nopay_event_props.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "lib/crypto/uuid.h"
#include "lib/json/writer.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// This event carries flow and arm but neither trial id, attempt id nor sequence number, and does
// not use up a number.
constexpr std::string_view kOfferExposed = "nopay_offer_exposed";

std::string compactText(const json::Json& value) {
  json::Result<std::string> out = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return out ? std::move(out).value() : std::string("{}");
}

}  // namespace

// The object must be owned by a shared_ptr, since timers and coroutines obtain their reference
// through weak_from_this and shared_from_this.
std::shared_ptr<NopayEvents> NopayEvents::create(NopayEventsContext context) {
  return std::make_shared<NopayEvents>(std::move(context));
}

NopayEvents::NopayEvents(NopayEventsContext context) : _context(std::move(context)) {
  if (!_context.clock) _context.clock = std::make_shared<NopayClock>();
  if (!_context.scheduler) _context.scheduler = RealNopayScheduler::shared();
}

json::Json NopayEvents::sanitizeProps(const json::Json& props) { return nopayCleanProps(props); }

std::int64_t NopayEvents::serverNowMs() const { return time::toUnixMillis(_context.clock->now()); }

Future<std::shared_ptr<Preferences>> NopayEvents::preferences() const {
  return _context.preferences ? _context.preferences() : Preferences::getInstance();
}

// ---- correlation ----

void NopayEvents::clearAttempt() {
  // Changes memory only; endAttempt and log do the writing afterwards.
  _attemptId.reset();
  _attemptAtMs.reset();
  _seq = 0;
  _trialId.reset();
}

void NopayEvents::beginAttempt(std::string attemptId) {
  // Beginning the current attempt again must not restart its numbering: with _seq at 7, the next
  // event still gets 8.
  if (_attemptId == attemptId) return;
  _attemptId = std::move(attemptId);
  _attemptAtMs = serverNowMs();
  _seq = 0;
  _trialId.reset();
  persist();
}

void NopayEvents::setTrial(std::optional<std::string> arm, std::optional<NopayFlow> flow,
                           std::optional<std::int64_t> trialId) {
  // Assigned even when empty, so passing no trial id clears the old one, whereas an empty flow or
  // arm leaves the earlier value.
  _trialId = trialId;
  setGroup(std::move(arm), flow);
}

void NopayEvents::setGroup(std::optional<std::string> arm, std::optional<NopayFlow> flow) {
  if (flow) _flow = flow;
  if (arm) _arm = std::move(arm);
}

void NopayEvents::endAttempt() {
  if (!_attemptId) return;
  clearAttempt();
  persist();
}

// ---- logging ----

void NopayEvents::log(std::string name, json::Json props) {
  const std::int64_t now = serverNowMs();
  // An attempt older than 36 hours (129600 s) is dropped before stamping, so this event no longer
  // carries its ids.
  if (_attemptId && _attemptAtMs && now - *_attemptAtMs > kMaxAttemptAgeMs) clearAttempt();
  const bool exposed = name == kOfferExposed;

  json::Json all = json::Json::object();
  if (_trialId && !exposed) all["trial_id"] = *_trialId;
  if (_flow) all["flow"] = std::string(wireName(*_flow));
  if (_arm) all["arm"] = *_arm;
  json::Json clean = sanitizeProps(props);
  // The order decides who wins: a caller's property replaces trial_id, flow or arm of the same
  // name, while attempt_id and seq are set afterwards and replace the caller's.
  for (auto& [key, value] : clean.items()) all[key] = std::move(value);
  if (_attemptId && !exposed) {
    all["attempt_id"] = *_attemptId;
    all["seq"] = ++_seq;
  }

  json::Json event = json::Json::object();
  crypto::RandomSource& random = _context.random ? *_context.random : crypto::defaultRandomSource();
  event["event_id"] = crypto::uuidV4(random);
  event["name"] = std::move(name);
  event["ts"] = now;
  event["props"] = std::move(all);
  _queue.push_back({std::move(event), 0});
  trim();
  persist();
  schedule();
}

void NopayEvents::trim() {
  while (_queue.size() > kMaxItems) _queue.pop_front();
}

// ---- delays and scheduling ----

time::Duration NopayEvents::baseDelay() const { return mode == NopayEventMode::active ? kActiveDelay : kIdleDelay; }

time::Duration NopayEvents::retryDelay() const {
  if (_failures <= 0) return baseDelay();
  const int k = std::min(_failures, 6);
  // The sixth failure gives 5 s * 32 = 160 s, cut to 120 s. Capping k at 6 keeps the shift small
  // however long the failures go on.
  return std::min<time::Duration>(kFirstRetryDelay * (1LL << (k - 1)), kMaxRetryDelay);
}

void NopayEvents::schedule(std::optional<time::Duration> delay) {
  // One timer at a time: a pending one keeps its original delay, even if a different delay is
  // asked for now.
  if (_timer || _queue.empty()) return;
  // The weak pointer keeps a waiting timer from prolonging the outbox's life. The callback clears
  // _timer before flushing, as schedule would otherwise refuse to arm the next one.
  std::weak_ptr<NopayEvents> weak = weak_from_this();
  _timer = _context.scheduler->once(delay.value_or(baseDelay()), [weak] {
    if (std::shared_ptr<NopayEvents> self = weak.lock()) {
      self->_timer.reset();
      self->flush().ignore();
    }
  });
}

// ---- sending ----

Future<void> NopayEvents::flush() {
  if (_sending) {
    _again = true;
    return _running;
  }
  // Set before flushOnce starts, because that may finish at once and clear the flag; setting it
  // afterwards would leave it stuck on true and block later sends.
  _sending = true;
  Future<void> running = flushOnce(shared_from_this()).future();
  // A send that finished at once has already cleared the state.
  if (_sending) _running = running;
  return running;
}

Future<void> NopayEvents::flushNow() {
  if (_timer) {
    _timer->cancel();
    _timer.reset();
  }
  _holdUntil.reset();
  return flush();
}

Task<> NopayEvents::flushOnce(std::shared_ptr<NopayEvents> self) {
  try {
    do {
      // Cleared before the pass, so that a flush requested while draining is noticed and leads to
      // another pass.
      self->_again = false;
      Future<void> draining = drain(self).future();
      co_await draining;
    } while (self->_again);
  } catch (...) {
    // Without this cleanup a thrown error would leave _sending set, and later flushes would merely
    // return the old future.
    self->_sending = false;
    self->_again = false;
    self->_running = Future<void>();
    throw;
  }
  self->_sending = false;
  self->_running = Future<void>();
  if (!self->_queue.empty()) self->schedule(self->retryDelay());
}

json::Json NopayEvents::wireForm(const NopayOutboxItem& item, std::int64_t nowMs) const {
  // Works on a copy, so the lateness marks are computed afresh for each send and never stored with
  // the item.
  json::Json event = item.event;
  // Rounded to the nearest second: 59,500 ms becomes 60 and counts as late, 59,400 ms becomes 59
  // and does not unless the item was tried before. A clock that moved back gives a negative age,
  // reported as 0.
  const std::int64_t ageS = static_cast<std::int64_t>(std::llround(static_cast<double>(nowMs - item.ts()) / 1000.0));
  if (item.tries > 0 || ageS >= kLateAfterS) {
    json::Json& props = event["props"];
    if (!props.is_object()) props = json::Json::object();
    props["delivered_late"] = true;
    props["delay_s"] = std::max<std::int64_t>(0, ageS);
  }
  return event;
}

Task<> NopayEvents::drain(std::shared_ptr<NopayEvents> self) {
  while (!self->_queue.empty()) {
    // Leaves the queue and failure count as they are; flushOnce then schedules the next try.
    if (self->_holdUntil && self->_context.clock->monotonic() < *self->_holdUntil) co_return;
    // Copied, because the queue may grow, be trimmed or be rebuilt by load during the awaits
    // below. With 120 events queued, the batches are 50, 50 and 20.
    std::vector<NopayOutboxItem> batch(self->_queue.begin(),
                                       self->_queue.begin() + static_cast<std::ptrdiff_t>(std::min(kBatchSize, self->_queue.size())));
    std::vector<std::string> ids;
    for (const NopayOutboxItem& item : batch) ids.push_back(item.eventId());

    std::string deviceId;
    try {
      Future<std::string> asked = self->_context.deviceId ? self->_context.deviceId() : TrialOfferAnalytics::deviceId();
      deviceId = co_await asked;
    } catch (...) {
      // Nothing was posted, so the back-off grows but the items' tries do not.
      ++self->_failures;
      co_return;
    }

    // Read after the wait for the device id, so that wait is included in the ages.
    const std::int64_t now = self->serverNowMs();
    json::Json wire = json::Json::array();
    for (const NopayOutboxItem& item : batch) wire.push_back(self->wireForm(item, now));

    NopayEventsResult result;
    bool sent = false;
    std::optional<NopayError> apiError;
    try {
      if (!self->_context.postEvents) throw std::logic_error("no events call");
      Future<NopayEventsResult> posting = self->_context.postEvents(deviceId, std::move(wire));
      result = co_await posting;
      sent = true;
    } catch (const NopayError& e) {
      apiError = e;
    } catch (...) {
    }
    if (!sent) {
      self->failed(ids, apiError ? &*apiError : nullptr);
      co_return;
    }

    const std::size_t before = self->_queue.size();
    std::erase_if(self->_queue, [&](const NopayOutboxItem& item) {
      const std::string id = item.eventId();
      return result.acknowledged.contains(id) || result.dropped.contains(id);
    });
    // A reply that settles none of the queued events counts as a failure; otherwise the loop would
    // post the same batch again without pause. After a partial reply the unsettled events stay
    // queued and go out in the next round.
    if (self->_queue.size() == before) {
      self->failed(ids, nullptr);
      co_return;
    }
    self->_failures = 0;
    self->persist();
  }
}

void NopayEvents::failed(const std::vector<std::string>& batchIds, const NopayError* error) {
  const std::set<std::string> ids(batchIds.begin(), batchIds.end());
  for (NopayOutboxItem& item : _queue) {
    if (ids.contains(item.eventId())) ++item.tries;
  }
  ++_failures;
  if (error && error->code() == NopayErrorCode::rateLimited) {
    // Uses the count just raised: without a server-given wait, a first failure holds for 5 s
    // rather than for the base delay.
    const time::Duration wait = error->retryAfter().value_or(retryDelay());
    _holdUntil = _context.clock->monotonic() + std::chrono::duration_cast<std::chrono::microseconds>(wait);
  }
  persist();
}

// ---- the stored outbox ----

NopayOutboxRecord NopayEvents::record() const {
  NopayOutboxRecord r;
  r.attempt = _attemptId;
  r.atMs = _attemptAtMs;
  r.trial = _trialId;
  r.flow = _flow;
  r.arm = _arm;
  r.seq = _seq;
  r.items.assign(_queue.begin(), _queue.end());
  return r;
}

Future<void> NopayEvents::pendingWrites() const {
  return _lastWrite.valid() ? _lastWrite : toolkit::async::makeReadyFuture();
}

// The previous write's future is passed in before _lastWrite is replaced, which is what links the
// chain.
void NopayEvents::persist() { _lastWrite = writeTask(shared_from_this(), pendingWrites()).future(); }

Task<> NopayEvents::writeTask(std::shared_ptr<NopayEvents> self, Future<void> before) {
  try {
    co_await before;
  } catch (...) {
  }
  try {
    // Waiting for the first read merges the stored events into the queue before this write
    // replaces them on disk.
    Future<void> read = self->load();
    co_await read;
    Future<std::shared_ptr<Preferences>> opening = self->preferences();
    std::shared_ptr<Preferences> prefs = co_await opening;
    // The outbox as it is now: a write that waited never stores an older state.
    Future<bool> writing = prefs->setString(std::string(kPreferenceKey), compactText(self->record().toJson()));
    co_await writing;
  } catch (...) {
    // A failed write leaves the chain intact; the next one stores everything.
  }
}

Future<void> NopayEvents::load() {
  // The future is kept for good, so the stored outbox is merged once, even if that read failed.
  if (!_firstRead.valid()) _firstRead = readTask(shared_from_this()).future();
  return _firstRead;
}

Task<> NopayEvents::readTask(std::shared_ptr<NopayEvents> self) {
  std::optional<std::string> text;
  try {
    Future<std::shared_ptr<Preferences>> opening = self->preferences();
    std::shared_ptr<Preferences> prefs = co_await opening;
    text = prefs->getString(kPreferenceKey);
  } catch (...) {
    // Ends normally, so writes waiting on the read still go ahead.
    co_return;
  }
  if (!text) co_return;
  std::optional<NopayOutboxRecord> stored = NopayOutboxRecord::read(*text);
  if (!stored) co_return;
  const std::int64_t now = self->serverNowMs();

  std::set<std::string> inMemory;
  for (const NopayOutboxItem& item : self->_queue) inMemory.insert(item.eventId());
  std::deque<NopayOutboxItem> merged;
  for (NopayOutboxItem& item : stored->items) {
    // Events older than 7 days (604800 s) are not taken back.
    if (now - item.ts() > kMaxEventAgeMs) continue;
    if (inMemory.contains(item.eventId())) continue;
    merged.push_back(std::move(item));
  }
  // Stored events go in front, as trim removes from the front: 480 stored and 30 in memory make
  // 510, and the first 10 stored ones are dropped.
  for (NopayOutboxItem& item : self->_queue) merged.push_back(std::move(item));
  self->_queue = std::move(merged);

  // An attempt begun before the read finished takes precedence. Otherwise the stored one resumes
  // with its sequence number, and trial id, flow and arm are filled in just where still unset.
  if (!self->_attemptId && stored->attempt && stored->atMs && now - *stored->atMs <= kMaxAttemptAgeMs) {
    self->_attemptId = stored->attempt;
    self->_attemptAtMs = stored->atMs;
    self->_seq = stored->seq;
    if (!self->_trialId) self->_trialId = stored->trial;
    if (!self->_flow) self->_flow = stored->flow;
    if (!self->_arm) self->_arm = stored->arm;
  }
  self->trim();
  // Restored events get sent even if nothing new is logged.
  self->schedule();
}

}  // namespace korvel::app
