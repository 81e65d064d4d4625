#pragma once

// NopayEvents: the test drive's event outbox. Each event is stamped with the drive's
// correlation (trial id, UI flow, experiment arm, attempt id and the attempt's sequence
// number), its properties cleaned to bounded sizes, and queued (at most 500, the oldest
// going first); the queue is kept in the preferences across restarts and sent in batches of
// 50 through the test-drive API's events call: 5 s after the first event that found no
// send scheduled (30 s while a trial runs), with exponential back-off after failures
// (5, 10, 20, 40, 80, then 120 s) and a hold while the server says it is rate-limited.
//
//   auto events = NopayEvents::create(context);
//   co_await events->load();                         // before anything else is logged
//   events->beginAttempt(attemptId);
//   events->log("nopay_pick_started", {{"candidates", 4}});
//   events->mode = NopayEventMode::active;
//   co_await events->flushNow();                     // at the end of a trial
//
// Preference writes are chained: each waits for the one before and for the first read of
// the stored outbox, so an older queue on disk never overwrites a newer one in memory.
// Runs on the app's event loop.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/events/outbox/nopay_event_mode.h"
#include "app/features/nopay/events/outbox/nopay_outbox_record.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_results.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "app/features/nopay/state/clock/nopay_scheduler.h"
#include "app/services/preferences/preferences.h"
#include "lib/crypto/random_source.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NopayError;

struct NopayEventsContext {
  // Server-anchored time of the stamps and ages; monotonic time of the rate-limit hold.
  std::shared_ptr<const NopayClock> clock;
  // Null: RealNopayScheduler.
  std::shared_ptr<const NopayScheduler> scheduler;
  // The test-drive API's events call (its NopayError failures are read for rate limits).
  std::function<toolkit::async::Future<NopayEventsResult>(std::string deviceId, json::Json events)> postEvents;
  // Empty: the app's analytics device id (TrialOfferAnalytics::deviceId).
  std::function<toolkit::async::Future<std::string>()> deviceId;
  // Empty: Preferences::getInstance.
  std::function<toolkit::async::Future<std::shared_ptr<Preferences>>()> preferences;
  // Of the event ids; null: the process's secure random source.
  crypto::RandomSource* random = nullptr;
};

class NopayEvents : public std::enable_shared_from_this<NopayEvents> {
 public:
  static constexpr std::string_view kPreferenceKey = "nopay_event_outbox";
  static constexpr std::size_t kMaxItems = 500;
  static constexpr std::size_t kBatchSize = 50;
  static constexpr std::int64_t kMaxEventAgeMs = 604800LL * 1000;
  static constexpr std::int64_t kLateAfterS = 60;
  static constexpr std::int64_t kMaxAttemptAgeMs = 129600LL * 1000;
  static constexpr time::Duration kIdleDelay = std::chrono::seconds(5);
  static constexpr time::Duration kActiveDelay = std::chrono::seconds(30);
  static constexpr time::Duration kFirstRetryDelay = std::chrono::seconds(5);
  static constexpr time::Duration kMaxRetryDelay = std::chrono::seconds(120);

  static std::shared_ptr<NopayEvents> create(NopayEventsContext context);
  explicit NopayEvents(NopayEventsContext context);

  // Queues one event; never fails, returns at once.
  void log(std::string name, json::Json props = json::Json::object());
  static json::Json sanitizeProps(const json::Json& props);

  // A new attempt (sequence 0, no trial id) unless it is the current one; writes the outbox.
  void beginAttempt(std::string attemptId);
  // The trial id; flow and arm only when given. Not written until the next write.
  void setTrial(std::optional<std::string> arm, std::optional<NopayFlow> flow, std::optional<std::int64_t> trialId);
  void setGroup(std::optional<std::string> arm, std::optional<NopayFlow> flow);
  // Clears the current attempt (flow and arm stay) and writes the outbox.
  void endAttempt();

  NopayEventMode mode = NopayEventMode::idle;

  // The first read of the stored outbox; later calls answer the same read.
  toolkit::async::Future<void> load();
  // Sends what is queued; during a send, makes it run once more and answers it.
  toolkit::async::Future<void> flush();
  // Cancels the pending timer, lifts the rate-limit hold, then flush().
  toolkit::async::Future<void> flushNow();
  // The last preference write of the chain (complete when none ran).
  toolkit::async::Future<void> pendingWrites() const;

  // What is queued and the current correlation, for tests and diagnostics.
  const std::deque<NopayOutboxItem>& queue() const { return _queue; }
  const std::optional<std::string>& attemptId() const { return _attemptId; }
  std::optional<std::int64_t> trialId() const { return _trialId; }
  std::optional<NopayFlow> flow() const { return _flow; }
  const std::optional<std::string>& arm() const { return _arm; }
  int failures() const { return _failures; }
  bool sendScheduled() const { return _timer != nullptr; }
  // The delay before the next send after a failed one.
  time::Duration retryDelay() const;
  time::Duration baseDelay() const;

 private:
  std::int64_t serverNowMs() const;
  void clearAttempt();
  void schedule(std::optional<time::Duration> delay = std::nullopt);
  void failed(const std::vector<std::string>& batchIds, const NopayError* error);
  void persist();
  NopayOutboxRecord record() const;
  void trim();
  json::Json wireForm(const NopayOutboxItem& item, std::int64_t nowMs) const;
  toolkit::async::Future<std::shared_ptr<Preferences>> preferences() const;

  static toolkit::async::Task<> readTask(std::shared_ptr<NopayEvents> self);
  static toolkit::async::Task<> writeTask(std::shared_ptr<NopayEvents> self, toolkit::async::Future<void> before);
  static toolkit::async::Task<> flushOnce(std::shared_ptr<NopayEvents> self);
  static toolkit::async::Task<> drain(std::shared_ptr<NopayEvents> self);

  NopayEventsContext _context;
  std::deque<NopayOutboxItem> _queue;
  std::optional<std::string> _attemptId;
  std::optional<std::int64_t> _attemptAtMs;
  std::int64_t _seq = 0;
  std::optional<std::int64_t> _trialId;
  std::optional<NopayFlow> _flow;
  std::optional<std::string> _arm;

  bool _sending = false;
  bool _again = false;
  toolkit::async::Future<void> _running;
  std::shared_ptr<NopayCancel> _timer;
  int _failures = 0;
  std::optional<std::chrono::microseconds> _holdUntil;

  toolkit::async::Future<void> _lastWrite;
  toolkit::async::Future<void> _firstRead;
};

}  // namespace korvel::app
