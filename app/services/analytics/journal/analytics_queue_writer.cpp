/*
 * Writes events to a journal split into an anonymous queue and account queues, and sends them from
 * there in batches. Appends and migration run one at a time on a serial chain; a drain runs beside
 * the chain and puts its damage reports and compaction on it. A stored event starts the coalescing
 * timer, whose drain peeks a batch, sends it, acknowledges what was confirmed and arms the
 * periodic flush if lines remain. The steps share one WriterState, whose generation number stops
 * timers and drains begun before a reset.
 */
#include "app/services/analytics/journal/analytics_queue_writer.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/services/analytics/events_delivery.h"
#include "app/services/analytics/journal/journal_admission.h"
#include "app/services/analytics/telemetry_caps.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/polling/client_poll_policy.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

using json::Json;
using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::async::Timer;

namespace {

constexpr const char* kLogTag = "analytics";
constexpr const char* kStorageFailed = "diagnostic_storage_failed";
constexpr const char* kAnonymousOutboxKey = "analytics_anonymous_outbox";
// The owner is appended to form the preference key: owner "42" gives "trial_offer_events_42".
constexpr std::string_view kAccountOutboxPrefix = "trial_offer_events_";
constexpr const char* kPendingKey = "trial_offer_events_pending";
// How long a queue size read from the journal is reused before it is read again.
constexpr std::int64_t kEstimateFreshMs = 1'000;
// The most deliveries one final drain makes; each takes at most one batch from a queue.
constexpr int kFinalDrainRounds = 8;
// Writes that failed are kept for a retry up to this many; older ones are given up (and
// counted with the failures) so that an unwritable journal cannot grow the memory without end.
constexpr std::size_t kMaximumRetries = 1'000;
// The wait before the next flush when everything sent was confirmed but more lines are waiting.
constexpr time::Duration kBacklogDelay = std::chrono::milliseconds(100);

// A queue's size as read at readAtMs, raised by the events appended since. Acknowledgements and
// records written through appendRecord do not change it, so it is approximate until the next read.
struct Estimate {
  std::int64_t bytes = 0;
  std::int64_t readAtMs = 0;
};

struct WriterState {
  // Raised by a reset. Timers and drains compare it with the number they started with and give up
  // when it differs.
  std::uint64_t generation = 0;
  std::unique_ptr<toolkit::async::SerialQueue> chain = std::make_unique<toolkit::async::SerialQueue>();
  // The future of the task added last to the chain. Awaiting it waits for the tasks queued before
  // it too.
  std::optional<Future<void>> tail;
  std::optional<DiagnosticEventJournal> journal;
  // Queue and event of the appends that failed, oldest first, to be written before any newer
  // event.
  std::deque<std::pair<std::string, Json>> storageRetry;
  // Failed writes not yet reported in the journal.
  std::int64_t storageFailures = 0;
  std::map<std::string, Estimate> pendingEstimate;
  JournalAdmission admission;
  // The drain started last. While it is not ready, further deliver calls get this same future.
  std::optional<Future<void>> drain;
  Timer coalesceTimer;
  // Appends counted towards an early delivery; set back by that delivery and by the coalescing
  // timer.
  std::int64_t appends = 0;
  bool earlyDeliveryDone = false;
  Timer periodicFlushTimer;
};

// The object is never freed or moved: a reset assigns over it, so the reference held by a
// suspended coroutine stays valid.
WriterState& state() {
  static auto* s = new WriterState();
  return *s;
}

std::function<Json()>& contextSource() {
  static auto* source = new std::function<Json()>();
  return *source;
}

// Follows the clock of the current executor, so times agree with its timers; outside an executor
// the system clock is used.
std::int64_t nowMs() {
  if (toolkit::async::Executor* e = toolkit::async::Executor::current()) return time::toUnixMillis(e->clock().wallNow());
  return time::toUnixMillis(time::SystemClock::instance().wallNow());
}

// A value that cannot be written becomes "{}". That line has no event_id, so the drain counts it
// as unreadable and moves past it.
std::string compact(const Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return text.ok() ? std::move(text).value() : std::string("{}");
}

// The diagnostics context, without its absent or empty values (an unset screen).
Json contextProperties() {
  Json kept = Json::object();
  try {
    if (contextSource()) {
      const Json context = contextSource()();
      if (!context.is_object()) return kept;
      for (auto it = context.begin(); it != context.end(); ++it) {
        if (it.value().is_null() || (it.value().is_string() && it.value().get_ref<const std::string&>().empty())) continue;
        kept[it.key()] = it.value();
      }
    }
  } catch (...) {
  }
  // A context source that throws costs the event only its context, never the event itself.
  return kept;
}

// A "diagnostic_storage_failed" record of the recorder's builder: the diagnostics context,
// then the given properties over it.
Json storageFailedEvent(const Json& props) {
  Json merged = contextProperties();
  for (auto it = props.begin(); it != props.end(); ++it) merged[it.key()] = it.value();
  return TrialOfferAnalytics::_event(kStorageFailed, merged);
}

// Only an open that succeeded is kept; after one that threw, the next call tries again.
Task<DiagnosticEventJournal> openJournal() {
  WriterState& s = state();
  if (s.journal) co_return *s.journal;
  DiagnosticEventJournal opened = co_await DiagnosticEventJournal::open();
  s.journal = opened;
  co_return opened;
}

// The arguments are taken by value because they must live in the coroutine while the append is
// suspended.
Task<> appendRecord(DiagnosticEventJournal journal, std::string queue, Json record) {
  Task<> t = journal.append(queue, compact(record));
  co_await t;
}

// Folds a series of failures into one record: three failed writes give occurrence_count 3. The
// count is cleared after the append, so if this write throws too, the number is kept for the next
// attempt.
Task<> appendStorageFailure(DiagnosticEventJournal journal, std::string queue) {
  WriterState& s = state();
  if (s.storageFailures <= 0) co_return;
  Json props = Json::object();
  props["occurrence_count"] = s.storageFailures;
  props["reason"] = "journal_write_failed";
  props["ok"] = false;
  Task<> t = appendRecord(journal, queue, storageFailedEvent(props));
  co_await t;
  s.storageFailures = 0;
}

Task<std::int64_t> pendingEstimate(DiagnosticEventJournal journal, std::string queue, std::int64_t now) {
  WriterState& s = state();
  auto it = s.pendingEstimate.find(queue);
  // A value read at 5000 is reused at 5999 and read again at 6000. A clock set back, say to 4900,
  // also forces a read; otherwise the old value would look fresh until the clock caught up.
  if (it == s.pendingEstimate.end() || now - it->second.readAtMs >= kEstimateFreshMs || now < it->second.readAtMs) {
    Task<std::uint64_t> read = journal.pendingBytes(queue);
    const std::uint64_t bytes = co_await read;
    s.pendingEstimate[queue] = Estimate{.bytes = static_cast<std::int64_t>(bytes), .readAtMs = now};
    co_return static_cast<std::int64_t>(bytes);
  }
  co_return it->second.bytes;
}

Task<> writeCapSummaries(DiagnosticEventJournal journal, std::string queue, std::int64_t now, bool force) {
  for (const Json& summary : state().admission.takeSummaries(force, now, queue)) {
    Task<> t = appendRecord(journal, queue, storageFailedEvent(summary));
    co_await t;
  }
}

void armPeriodicFlush(time::Duration delay) { AnalyticsQueueWriter::armPeriodicFlush(delay); }
void cancelPeriodicFlush() { AnalyticsQueueWriter::cancelPeriodicFlush(); }
void scheduleDelivery();

void keepForRetry(std::string queue, Json event) {
  WriterState& s = state();
  s.storageRetry.emplace_back(std::move(queue), std::move(event));
  s.storageFailures += 1;
  while (s.storageRetry.size() > kMaximumRetries) s.storageRetry.pop_front();
}

// Runs on the serial chain, so no other append touches the retry list or the admission state
// meanwhile. Earlier failed events go first, then their failure count, then this event. An
// exception keeps the event for a retry unless it was already written or dropped on purpose.
Task<> appendJournal(std::string queue, Json event) {
  WriterState& s = state();
  // The event's own properties win over the context: a context screen "home" and an own screen
  // "offer" give "offer".
  Json props = contextProperties();
  if (const auto own = event.find("props"); own != event.end() && own->is_object()) {
    for (auto it = own->begin(); it != own->end(); ++it) props[it.key()] = it.value();
  }
  // Merged before the first write attempt, so a retry carries the context of the moment the event
  // was handled, not that of the retry.
  event["props"] = props;
  bool written = false;
  try {
    DiagnosticEventJournal journal = co_await openJournal();
    // Loops over a copy, since the shared list could be replaced by a reset while an append is
    // suspended.
    const std::deque<std::pair<std::string, Json>> retries = s.storageRetry;
    for (const std::pair<std::string, Json>& retry : retries) {
      Task<> t = appendRecord(journal, retry.first, retry.second);
      co_await t;
    }
    // Cleared only after the whole list is written, so a failure midway loses none of it.
    s.storageRetry.clear();
    {
      Task<> t = appendStorageFailure(journal, queue);
      co_await t;
    }
    const std::string line = compact(event);
    if (line.size() > DiagnosticEventJournal::kMaxLineBytes) {
      // No retry could ever write it, and a retry that always fails would hold back every
      // later event.
      written = true;
      log::debug(kLogTag, "[journal] event of " + std::to_string(line.size()) + " bytes dropped: too long");
      co_return;
    }
    const std::int64_t now = nowMs();
    const std::string name = event.value("name", std::string());
    const bool limited = TelemetryCaps::isLimited(name);
    const bool highVolume = JournalAdmission::isHighVolume(name);
    if (highVolume || limited) {
      // The size is looked up only for high-volume names; a name that is merely limited is
      // admitted with 0 pending.
      std::int64_t pending = 0;
      if (highVolume) {
        Task<std::int64_t> estimate = pendingEstimate(journal, queue, now);
        pending = co_await estimate;
      }
      // Only a boolean true counts as aggregated; the string "true" or the number 1 does not.
      const auto aggregated = props.find("aggregated");
      const std::optional<std::string> refused = s.admission.admit({
          .name = name,
          .queue = queue,
          .nowMs = now,
          .aggregated = aggregated != props.end() && aggregated->is_boolean() && aggregated->get<bool>(),
          .lineBytes = static_cast<std::int64_t>(line.size()),
          .pendingBytes = pending,
          .limited = limited,
          .namePerMinute = TelemetryCaps::namePerMinute(),
      });
      if (refused) {
        written = true;  // dropped on purpose: not a storage failure
        Task<> t = writeCapSummaries(journal, queue, now, false);
        co_await t;
        co_return;
      }
    }
    {
      Task<> t = journal.append(queue, line);
      co_await t;
    }
    // Set before the summaries are written: if one of those fails, the event is already in the
    // journal and must not be kept for a retry.
    written = true;
    // Only an existing estimate is raised, a line of 200 bytes by 201. Without one, the next
    // high-volume event reads the size from the journal, this line included.
    if (auto it = s.pendingEstimate.find(queue); it != s.pendingEstimate.end()) {
      it->second.bytes += static_cast<std::int64_t>(line.size()) + 1;
    }
    Task<> summaries = writeCapSummaries(journal, queue, now, false);
    co_await summaries;
  } catch (const std::exception& e) {
    // Once per series of failures: the count is reported when writing works again.
    if (s.storageFailures == 0) log::debug(kLogTag, std::string("[journal] write failed: ") + e.what());
    if (!written) keepForRetry(queue, std::move(event));
    // This path skips scheduleDelivery, so the periodic flush is armed here in its place.
    armPeriodicFlush(AnalyticsQueueWriter::kPeriodicFlushDelay);
    co_return;
  }
  scheduleDelivery();
}

// Runs a writer task; its failure goes to `caller` when there is one, else to the debug log.
Task<> runQuietly(std::function<Task<>()> task, std::optional<toolkit::async::Completer<void>> caller) {
  // Ends normally whatever the task throws, so the chain's own future never carries a failure and
  // the tasks behind it still run.
  try {
    Task<> t = task();
    co_await t;
    if (caller) caller->complete();
  } catch (const std::exception& e) {
    log::debug(kLogTag, std::string("[journal] writer task failed: ") + e.what());
    if (caller) caller->completeError(std::current_exception());
  } catch (...) {
    log::debug(kLogTag, "[journal] writer task failed");
    if (caller) caller->completeError(std::current_exception());
  }
}

bool writerBusy() {
  const WriterState& s = state();
  return s.chain->isRunning() || s.chain->waiting() > 0;
}

// ---- delivery ----

std::vector<std::string> drainQueues(const std::optional<std::string>& owner) {
  std::vector<std::string> queues = {AnalyticsQueueWriter::kAnonymousQueue};
  if (owner && !owner->empty()) queues.push_back(AnalyticsQueueWriter::accountQueue(*owner));
  return queues;
}

// A lookup that throws counts as signed out: only the anonymous queue is drained then.
std::optional<std::string> currentOwner() {
  try {
    return MyAPI::trialAnalyticsOwner();
  } catch (...) {
    return std::nullopt;
  }
}

// Appends the elements of a preference list (each an event record's JSON text) to a queue;
// an element that is no JSON object is left out. The key is removed once all are written.
Task<> migrateList(DiagnosticEventJournal journal, std::shared_ptr<Preferences> prefs, std::string key,
                   std::string queue) {
  const std::optional<std::vector<std::string>> list = prefs->getStringList(key);
  if (!list || list->empty()) co_return;
  for (const std::string& element : *list) {
    const std::optional<Json> record = json::readBounded(element, DiagnosticEventJournal::kMaxLineBytes);
    if (!record || !record->is_object()) continue;
    Task<> t = appendRecord(journal, queue, *record);
    co_await t;
  }
  // An append that throws never gets here, so the list stays in the preferences and is migrated by
  // a later drain.
  Future<bool> removed = prefs->remove(key);
  co_await removed;
}

// Runs on the chain at the start of each drain and brings into the journal what still waits
// elsewhere: the preference lists, the pending texts and the failed appends. Once these are empty
// it mostly just reads the preferences and checks the queue sizes.
Task<> migration(std::vector<std::string> queues, std::optional<std::string> owner) {
  WriterState& s = state();
  DiagnosticEventJournal journal = co_await openJournal();
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  for (const std::string& queue : queues) {
    const std::string key = queue == AnalyticsQueueWriter::kAnonymousQueue
                                ? std::string(kAnonymousOutboxKey)
                                : std::string(kAccountOutboxPrefix) + owner.value_or("");
    Task<> list = migrateList(journal, prefs, key, queue);
    co_await list;
    // After the list, because the lines just moved count towards the maximum too.
    Task<> trim = AnalyticsQueueWriter::trimIfOverHardMax(journal, queue);
    co_await trim;
  }
  // Pending texts go to an account queue, so without an owner they stay in the preferences until
  // someone is signed in.
  if (owner && !prefs->getStringList(kPendingKey).value_or(std::vector<std::string>{}).empty()) {
    for (const std::string& text : TrialOfferAnalytics::_migratePending(*prefs, false)) {
      const std::optional<Json> event = json::readBounded(text, DiagnosticEventJournal::kMaxLineBytes);
      if (!event || !event->is_object()) continue;
      Task<> t = appendRecord(journal, AnalyticsQueueWriter::accountQueue(*owner), *event);
      co_await t;
    }
    Future<bool> removed = prefs->remove(kPendingKey);
    co_await removed;
  }
  // Each entry is removed only after its own write; if one throws, it and those behind it stay for
  // the next attempt.
  while (!s.storageRetry.empty()) {
    const std::pair<std::string, Json> entry = s.storageRetry.front();
    Task<> t = appendRecord(journal, entry.first, entry.second);
    co_await t;
    s.storageRetry.pop_front();
  }
  // The last queue is the account's when there is one, else the anonymous one, which drainQueues
  // always puts first, so the list is never empty.
  Task<> failure = appendStorageFailure(journal, queues.back());
  co_await failure;
}

Task<> migrationTask(std::vector<std::string> queues, std::optional<std::string> owner) {
  Task<> t = migration(std::move(queues), std::move(owner));
  co_await t;
}

Task<> compactTask(DiagnosticEventJournal journal, std::string queue) {
  Task<> t = journal.compactIfDrained(queue);
  co_await t;
}

// Records a queue's unreadable lines, which the drain moved past, as one storage failure.
Task<> reportDamaged(DiagnosticEventJournal journal, std::string queue, std::int64_t lines, std::int64_t bytes) {
  Json props = Json::object();
  props["reason"] = "journal_line_unreadable";
  props["occurrence_count"] = lines;
  props["discarded_bytes"] = bytes;
  props["ok"] = false;
  Task<> t = appendRecord(journal, queue, storageFailedEvent(props));
  co_await t;
}

// What one batch left behind. "remains" means lines still wait; "refused" means a sent event was
// not confirmed, which always sets "remains" too and selects the regular flush delay over the
// short backlog delay.
struct QueueOutcome {
  bool remains = false;
  bool refused = false;
};

// Takes one batch through peek, send and acknowledge. It is not on the chain, so new events can be
// appended while the send waits for the network.
Task<QueueOutcome> drainQueue(DiagnosticEventJournal journal, std::string queue, std::optional<std::string> owner) {
  QueueOutcome outcome;
  Task<std::vector<JournalEvent>> peeked = journal.peek(queue, AnalyticsQueueWriter::kBatchSize);
  const std::vector<JournalEvent> batch = co_await peeked;
  // Per line: its event id, or none for a line that is no readable record.
  std::vector<std::optional<std::string>> ids;
  std::vector<Json> records;
  std::int64_t damagedLines = 0;
  std::int64_t damagedBytes = 0;
  std::uint64_t previousEnd = 0;
  for (const JournalEvent& event : batch) {
    std::optional<Json> record;
    if (!event.damaged) record = json::readBounded(event.line, DiagnosticEventJournal::kMaxLineBytes);
    const Json* id = record && record->is_object() ? &(*record)["event_id"] : nullptr;
    if (id && id->is_string()) {
      ids.push_back(id->get<std::string>());
      records.push_back(std::move(*record));
    } else {
      // A record without a string event_id lands here as well: no answer could confirm it by id,
      // so it would hold up the queue for good.
      ids.push_back(std::nullopt);
      damagedLines += 1;
      damagedBytes += static_cast<std::int64_t>(event.endOffset - previousEnd);
    }
    previousEnd = event.endOffset;
  }
  std::set<std::string> confirmed;
  // A batch of unreadable lines alone needs no device id and no request; it is simply moved past.
  if (!records.empty()) {
    Future<std::string> device = TrialOfferAnalytics::deviceId();
    const std::string deviceId = co_await device;
    // The anonymous queue is sent without an owner even while someone is signed in.
    const std::optional<std::string> batchOwner =
        queue == AnalyticsQueueWriter::kAnonymousQueue ? std::nullopt : owner;
    Task<std::set<std::string>> sent = sendDiagnosticBatch(batchOwner, deviceId, records);
    confirmed = co_await sent;
  }
  std::optional<std::uint64_t> acknowledged;
  // Only an unbroken run from the front can be acknowledged, as the journal takes one end offset.
  // With lines ending at 100, 210 and 330, the second unreadable and only the first confirmed, 210
  // is acknowledged and the third stays. If only the third were confirmed, nothing would be
  // acknowledged and all would be read again.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (ids[i] && confirmed.count(*ids[i]) == 0) {
      outcome.remains = true;
      outcome.refused = true;
      break;
    }
    acknowledged = batch[i].endOffset;
  }
  if (acknowledged) {
    Task<> t = journal.acknowledge(queue, *acknowledged);
    co_await t;
  }
  if (damagedLines > 0) {
    log::debug(kLogTag, "[journal] " + std::to_string(damagedLines) + " unreadable lines skipped in " + queue);
    Future<void> reported = AnalyticsQueueWriter::serialize(
        [journal, queue, damagedLines, damagedBytes] { return reportDamaged(journal, queue, damagedLines, damagedBytes); });
    co_await reported;
  }
  {
    // The drain waits for the chain here, so a task on the chain must never await a drain: each
    // would wait for the other.
    Future<void> compacted = AnalyticsQueueWriter::serialize([journal, queue] { return compactTask(journal, queue); });
    co_await compacted;
  }
  // Finds lines beyond this batch, events appended during the send and a damage report written
  // just above.
  Task<std::vector<JournalEvent>> more = journal.peek(queue, 1);
  const std::vector<JournalEvent> next = co_await more;
  if (!next.empty()) outcome.remains = true;
  co_return outcome;
}

Task<> drainJournal(std::uint64_t generation) {
  WriterState& s = state();
  try {
    // Lets the appends already queued finish first, so that this drain can see them.
    if (writerBusy() && s.tail) {
      Future<void> tail = *s.tail;
      co_await tail;
    }
    DiagnosticEventJournal journal = co_await openJournal();
    const std::optional<std::string> owner = currentOwner();
    const std::vector<std::string> queues = drainQueues(owner);
    {
      Future<void> migrated = AnalyticsQueueWriter::serialize([queues, owner] { return migrationTask(queues, owner); });
      co_await migrated;
    }
    QueueOutcome all;
    for (const std::string& queue : queues) {
      Task<QueueOutcome> drained = drainQueue(journal, queue, owner);
      const QueueOutcome one = co_await drained;
      // A reset may have happened during the send; an old drain must not touch the new state's
      // timers.
      if (generation != s.generation) co_return;
      all.remains = all.remains || one.remains;
      all.refused = all.refused || one.refused;
    }
    bool firstOpen = false;
    try {
      firstOpen = !TrialOfferAnalytics::firstOpenInProgress().is_null();
    } catch (...) {
    }
    // An unfinished first open keeps the flush timer going even when the queues are empty.
    if (all.remains || !s.storageRetry.empty() || firstOpen) {
      // Arming does nothing while a timer is active, so the old one is cancelled first; otherwise
      // the short backlog delay could not replace a longer wait.
      cancelPeriodicFlush();
      armPeriodicFlush(all.refused || firstOpen ? AnalyticsQueueWriter::kPeriodicFlushDelay : kBacklogDelay);
    } else {
      cancelPeriodicFlush();
    }
  } catch (const std::exception& e) {
    if (generation != s.generation) co_return;
    log::debug(kLogTag, std::string("[journal] delivery failed: ") + e.what());
    armPeriodicFlush(AnalyticsQueueWriter::kPeriodicFlushDelay);
  }
}

void scheduleDelivery() {
  WriterState& s = state();
  s.appends += 1;
  // At most one early delivery per coalescing window. With a batch maximum of 20, the 20th append
  // delivers at once and later ones wait for the timer, which opens a new window.
  if (!s.earlyDeliveryDone && s.appends >= ClientPollPolicy::eventsBatchMax()) {
    s.earlyDeliveryDone = true;
    s.appends = 0;
    // Not awaited: this runs inside a chain task, and the drain may itself wait for the end of the
    // chain.
    AnalyticsQueueWriter::deliver().ignore();
  }
  // Later appends do not restart a running timer, so a steady stream of events cannot put off
  // delivery.
  if (!s.coalesceTimer.isActive()) {
    const std::uint64_t generation = s.generation;
    s.coalesceTimer = Timer(AnalyticsQueueWriter::deliveryCoalesce(), [generation] {
      WriterState& st = state();
      if (generation != st.generation) return;
      st.appends = 0;
      st.earlyDeliveryDone = false;
      AnalyticsQueueWriter::deliver().ignore();
    });
  }
}

// Joins the first line of each non-empty queue into one text, which finalDrain compares to see
// progress. A damaged line is shown by its end offset, such as "#330". An empty result means
// nothing is left to send.
Task<std::string> journalHead() {
  DiagnosticEventJournal journal = co_await openJournal();
  std::string head;
  for (const std::string& queue : drainQueues(currentOwner())) {
    Task<std::vector<JournalEvent>> peeked = journal.peek(queue, 1);
    const std::vector<JournalEvent> first = co_await peeked;
    if (first.empty()) continue;
    if (!head.empty()) head += '\n';
    head += queue + ":" + (first.front().damaged ? std::string("#") + std::to_string(first.front().endOffset)
                                                   : first.front().line);
  }
  co_return head;
}

Task<> flushCapSummaries() {
  WriterState& s = state();
  if (!s.admission.hasDropped()) co_return;
  DiagnosticEventJournal journal = co_await openJournal();
  const std::int64_t now = nowMs();
  for (const std::string& queue : s.admission.queuesWithDrops()) {
    Task<> t = writeCapSummaries(journal, queue, now, true);
    co_await t;
  }
}

// A drain already running may have peeked before the latest events were written, so it and the
// chain are awaited before the first round.
Task<> finalDrain() {
  WriterState& s = state();
  if (s.drain && !s.drain->isReady()) {
    Future<void> running = *s.drain;
    co_await running;
  }
  if (writerBusy() && s.tail) {
    Future<void> tail = *s.tail;
    co_await tail;
  }
  Task<std::string> first = journalHead();
  std::string head = co_await first;
  for (int round = 0; round < kFinalDrainRounds && !head.empty(); ++round) {
    Future<void> delivered = AnalyticsQueueWriter::deliver();
    co_await delivered;
    Task<std::string> again = journalHead();
    std::string next = co_await again;
    // The same first lines after a delivery mean that nothing was acknowledged, so further rounds
    // would likely only repeat the failure.
    if (next == head) break;
    head = std::move(next);
  }
}

Task<> flushNowTask(time::Duration timeout) {
  WriterState& s = state();
  s.coalesceTimer.cancel();
  {
    // Written before the final drain, so that the summaries can go out with it.
    Future<void> summaries = AnalyticsQueueWriter::serialize([] { return flushCapSummaries(); });
    co_await summaries;
  }
  try {
    Task<> run = finalDrain();
    // The limit covers the drain alone, not the summaries above. Unconfirmed events stay in the
    // journal for a later delivery.
    Future<void> bounded = toolkit::async::timeout(run, timeout);
    co_await bounded;
  } catch (const std::exception& e) {
    log::debug(kLogTag, std::string("[journal] final delivery ended: ") + e.what());
  }
}

}  // namespace

std::string AnalyticsQueueWriter::accountQueue(std::string_view owner) {
  return std::string(kAccountQueuePrefix) + std::string(owner);
}

// The future says only that the write step is over, not that the event was stored: a dropped or
// failed event ends it the same way.
Future<void> AnalyticsQueueWriter::enqueue(std::string queue, Json event) {
  try {
    if (!DiagnosticEventJournal::isValidQueue(queue) || !event.is_object()) {
      log::debug(kLogTag, "[journal] event for queue \"" + queue + "\" dropped: not a valid queue or record");
      return toolkit::async::makeReadyFuture();
    }
    // The lambda is no coroutine itself; it passes copies to one, so its captures need not outlive
    // the call.
    return serialize([queue = std::move(queue), event = std::move(event)] { return appendJournal(queue, event); });
  } catch (...) {
    return toolkit::async::makeReadyFuture();
  }
}

// With propagateError the caller gets a future of its own that fails with the task. The tail is
// always the chain's future, so whoever awaits it waits for order only and never sees another
// task's error.
Future<void> AnalyticsQueueWriter::serialize(std::function<Task<>()> task, bool propagateError) {
  WriterState& s = state();
  std::optional<toolkit::async::Completer<void>> caller;
  if (propagateError) caller.emplace();
  Future<void> done = s.chain->add([task = std::move(task), caller] { return runQuietly(task, caller); });
  s.tail = done;
  return caller ? caller->future() : done;
}

Future<void> AnalyticsQueueWriter::deliver() {
  WriterState& s = state();
  if (s.drain && !s.drain->isReady()) return *s.drain;
  Task<> drain = drainJournal(s.generation);
  s.drain = drain.future();
  return *s.drain;
}

Future<void> AnalyticsQueueWriter::flushNow(time::Duration timeout) {
  try {
    Task<> t = flushNowTask(timeout);
    return t.future();
  } catch (...) {
    return toolkit::async::makeReadyFuture();
  }
}

// An active timer keeps its time; a caller that wants another delay must cancel it first.
void AnalyticsQueueWriter::armPeriodicFlush(time::Duration delay) {
  WriterState& s = state();
  if (s.periodicFlushTimer.isActive()) return;
  const std::uint64_t generation = s.generation;
  s.periodicFlushTimer = Timer(delay, [generation] {
    if (generation != state().generation) return;
    try {
      TrialOfferAnalytics::flush().ignore();
    } catch (...) {
    }
  });
}

void AnalyticsQueueWriter::cancelPeriodicFlush() { state().periodicFlushTimer.cancel(); }

bool AnalyticsQueueWriter::deliveryRunning() {
  const WriterState& s = state();
  return s.drain.has_value() && !s.drain->isReady();
}

time::Duration AnalyticsQueueWriter::deliveryCoalesce() { return ClientPollPolicy::eventsBatch(); }

Task<> AnalyticsQueueWriter::trimIfOverHardMax(DiagnosticEventJournal journal, std::string queue) {
  Task<std::uint64_t> pending = journal.pendingBytes(queue);
  const std::uint64_t bytes = co_await pending;
  if (bytes <= kHardMaximumBytes) co_return;
  Task<JournalTrim> trimming = journal.trimOldest(queue, [](std::string_view name) { return TelemetryCaps::isKeyEvent(name); });
  const JournalTrim trimmed = co_await trimming;
  // The trim changed the size, so the next high-volume event has to read it again.
  state().pendingEstimate.erase(queue);
  if (trimmed.count == 0) co_return;
  Json props = Json::object();
  props["reason"] = "queue_trimmed_oldest";
  props["occurrence_count"] = trimmed.count;
  props["discarded_bytes"] = trimmed.bytes;
  props["ok"] = false;
  // Appended after the trim, so the report is not among the lines being trimmed.
  Task<> t = appendRecord(journal, queue, storageFailedEvent(props));
  co_await t;
}

void AnalyticsQueueWriter::setContextSource(std::function<Json()> context) { contextSource() = std::move(context); }

void AnalyticsQueueWriter::resetForTesting() {
  WriterState& s = state();
  s.coalesceTimer.cancel();
  s.periodicFlushTimer.cancel();
  const std::uint64_t generation = s.generation + 1;
  // The old chain is left to finish whatever runs in it; nothing it does reaches the new
  // state's timers (the generation changed).
  (void)s.chain.release();
  s = WriterState();
  // The fresh state starts at 0, which old callbacks might match, so the raised number is put
  // back: after generation 4 comes 5.
  s.generation = generation;
}

}  // namespace korvel::app
