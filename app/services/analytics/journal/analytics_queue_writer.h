#pragma once

// AnalyticsQueueWriter: the one writer of the diagnostic event journal and its delivery to
// the backend. Every journal append, compaction, trim and migration, and every write of the
// recorder's preference lists, runs as one task on a serial chain, one at a time in the
// order queued.
//
//   AnalyticsQueueWriter::enqueue(AnalyticsQueueWriter::accountQueue(owner), event);
//   AnalyticsQueueWriter::enqueue(AnalyticsQueueWriter::kAnonymousQueue, event);
//   AnalyticsQueueWriter::serialize([]() -> Task<> { ... }); // the recorder's own list writes
//   AnalyticsQueueWriter::deliver();                          // a delivery now (or join one)
//   co_await AnalyticsQueueWriter::flushNow(2s);              // before exit / account change
//
// enqueue takes a record the recorder stamped (id, time, context), admits it under
// the caps (JournalAdmission, TelemetryCaps), appends it and schedules a delivery: after
// ClientPollPolicy::eventsBatch() (60 s), or at once after eventsBatchMax() (20) appends in
// one window. A delivery sends at most 50 events per queue ("anonymous", then the current
// account's) through sendDiagnosticBatch and moves each queue's cursor over the events the
// backend named, in order, stopping at the first one it did not. A write that fails is kept
// and written before the next event; the failures are reported as one
// "diagnostic_storage_failed" ("journal_write_failed") once writing works again.
//
// None of these throws or fails; every wait is bounded. Runs on the app's event loop; times
// come from the executor's clock (virtual in tests).

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class AnalyticsQueueWriter {
 public:
  static constexpr const char* kAnonymousQueue = "anonymous";
  static constexpr std::string_view kAccountQueuePrefix = "account_";
  static constexpr std::size_t kBatchSize = 50;
  // Above this many pending bytes a queue is trimmed (to 32 MiB) at the next drain.
  static constexpr std::uint64_t kHardMaximumBytes = 48ull * 1024 * 1024;
  static constexpr time::Duration kDefaultFlushTimeout = std::chrono::seconds(3);
  static constexpr time::Duration kPeriodicFlushDelay = std::chrono::seconds(60);

  // "account_" followed by the owner id.
  static std::string accountQueue(std::string_view owner);

  // Hands one stamped event record to the journal writer. Completes once it is written,
  // dropped or kept for a retry; never fails.
  static toolkit::async::Future<void> enqueue(std::string queue, json::Json event);
  // Runs a task on the serial chain after every task queued before it. The completion fails
  // with the task's error only when propagateError is set; a failing task never stops the
  // tasks after it.
  static toolkit::async::Future<void> serialize(std::function<toolkit::async::Task<>()> task,
                                                bool propagateError = false);
  // Starts a delivery, or joins the one running. Never fails.
  static toolkit::async::Future<void> deliver();
  // The final delivery, before the app exits or the account changes: writes the pending cap
  // summaries, then drains until nothing more moves, waiting at most `timeout`. Never fails.
  static toolkit::async::Future<void> flushNow(time::Duration timeout = kDefaultFlushTimeout);

  // Starts the periodic flush timer unless it runs (a running one keeps its time); when it
  // fires it calls TrialOfferAnalytics::flush. The recorder arms it for pending events and
  // an unfinished first open; the writer after a failure or for a backlog.
  static void armPeriodicFlush(time::Duration delay = kPeriodicFlushDelay);
  static void cancelPeriodicFlush();
  // A drain (a delivery) is running.
  static bool deliveryRunning();

  // The coalesce window of deliveries: the poll policy's "events_batch_s".
  static time::Duration deliveryCoalesce();
  // Trims a queue whose pending bytes exceed 48 MiB, keeping key events, and reports the
  // loss as "diagnostic_storage_failed" ("queue_trimmed_oldest"). Runs inside a writer task.
  static toolkit::async::Task<> trimIfOverHardMax(DiagnosticEventJournal journal, std::string queue);

  // Where the diagnostics context of the writer's own reports ("diagnostic_storage_failed")
  // comes from: the recorder hands in diagnosticContext(). Unset: no context.
  static void setContextSource(std::function<json::Json()> context);
  // Tests: stops the timers and forgets every counter, retry, estimate and the shared
  // journal (the context source stays).
  static void resetForTesting();
};

}  // namespace korvel::app
