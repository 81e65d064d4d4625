#pragma once

// ClientDiagnostics: the client's diagnostic records, all on the app's event loop.
//
// Events. Every diagnostic event goes through record/recordEvent: the diagnostic context
// (session, screen, attempt) is merged in and the event is handed to the analytics recorder.
//
//   ClientDiagnostics::recordEvent("app_error", {{"reason", ClientDiagnostics::text(error)}});
//   Future<void> done = ClientDiagnostics::record("navigation_changed", {{"action", "push"}}, nullptr);
//
// Requests. The API client's interceptors call, for one request:
//
//   ClientDiagnostics::requestStarted(options);     // "X-Client-Request-ID" (+ attempt id), in flight
//   ClientDiagnostics::attemptFailed(options, error, "primary");   // before a re-send elsewhere
//   ClientDiagnostics::requestFinished(options, response, failure); // back-off told, event or roll-up
//   ClientDiagnostics::deferAuthRetry(options);     // 401 retried after a refresh: finishes later
//
// A request's record travels in its extras ("diagnostic_context"), so a replay of the same
// options keeps its request id. At most 256 requests are in flight; the oldest is dropped.
// Failed, slow (> 3 s), foreground, re-sent or long-running requests write an event of their
// own ("api_request_failed" / "api_request_finished"; "api_request_started" for one still in
// flight after 10 s). Quick successful background requests are rolled up per operation and
// flushed every ten minutes; repeated network failures of background requests are folded
// into one series event per half hour.
//
// Interactions. Taps and keys are counted per screen (countInteraction) or recorded as
// "ui_interaction" (recordInteraction, at most 20 a second and 5,000 an hour); the counts are
// flushed when the screen changes, when the app is hidden and at the hand-overs.
//
// Hand-overs. Before the app exits or the account changes, everything pending is flushed:
//
//   co_await ClientDiagnostics::handOverBeforeExit();              // bounded: 2 s
//   co_await ClientDiagnostics::handOverBeforeAccountChange(2s);   // default 3 s

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/zone.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/request_options.h"
#include "platform/toolkit/http/response.h"
#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"

namespace korvel::app {

// What the diagnostics keep of one API request.
struct RequestDiagnosticContext {
  std::string requestId;
  std::optional<std::string> attemptId;
  // Finished: the outcome below and finalProps are set.
  bool closed = false;
  std::optional<int> status;
  bool ok = false;
  // The HTTP client's failure kind ("connection_error", ...), when it failed without an answer.
  std::optional<std::string> failureKind;
  std::optional<std::string> errorCode;
  std::optional<std::string> failover;
  std::optional<std::string> failedOrigin;

  // {"request_id", "attempt_id", "operation", "method"} at the start.
  json::Json startProps = json::Json::object();
  std::int64_t startedMs = 0;
  std::optional<toolkit::ui::AppLifecycleState> lifecycleAtStart;
  int backgroundCountAtStart = 0;
  int detachedCountAtStart = 0;
  DiagnosticRecorder recorder;
  std::string recorderScope;
  bool background = false;
  bool reportedInFlight = false;
  // Set once when the request finished; the properties its events carry.
  std::optional<json::Json> finalProps;
};
using RequestDiagnosticContextPtr = std::shared_ptr<RequestDiagnosticContext>;
using RequestDiagnostics = RequestDiagnosticContext;

class ClientDiagnostics {
 public:
  static constexpr const char* kContextMark = "diagnostic_context";
  static constexpr const char* kRequestIdMark = "diagnostic_request_id";
  static constexpr const char* kAttemptIdMark = "diagnostic_attempt_id";
  static constexpr const char* kFailedOriginMark = "diagnostic_failed_origin";
  static constexpr const char* kBackgroundMark = "diagnostics_background";
  static constexpr const char* kSkipMark = "diagnostics_skip";
  static constexpr const char* kRequestIdHeader = "X-Client-Request-ID";
  static constexpr const char* kAttemptIdHeader = "X-Client-Attempt-ID";
  static constexpr std::size_t kMaxInFlight = 256;
  static constexpr std::int64_t kInFlightReportMs = 10'000;
  static constexpr std::int64_t kRollupMaxElapsedMs = 3'000;
  static constexpr std::int64_t kRollupWindowMs = 600'000;
  static constexpr std::size_t kRollupMaxSamples = 512;
  static constexpr std::int64_t kSeriesWindowMs = 1'800'000;

  // ---- context and text ----

  // Cleaned free text for an event: secrets and e-mail addresses redacted, URLs and IPv4
  // addresses masked, cut to `limit` characters. A null value is "".
  static std::string text(const json::Json& value, std::size_t limit = 1000);
  // {"session_id", "screen", "attempt_id" (only inside an attempt)}: a fresh object.
  static json::Json context();
  static std::optional<std::string> attemptId();
  // Runs body with `id` as the attempt id of everything started inside it (requests carry
  // it in "X-Client-Attempt-ID"); answers what body answers.
  template <class Body>
  static decltype(auto) attempt(std::string id, Body&& body) {
    return inDiagnosticAttempt(std::move(id), std::forward<Body>(body));
  }
  // The current screen ("" before the first). A different name flushes the interaction
  // counts of the screen being left first; the same name changes nothing.
  static void screen(const std::string& name);
  static std::string currentScreen();
  // Off only when the process was started with diagnostics switched off: then no event is
  // delivered, while counting and tracking still run.
  static bool enabled();

  // ---- events ----

  static void record(const std::string& name, const std::vector<std::pair<std::string, std::string>>& properties);
  // The same with the properties as a JSON object; nothing to wait for.
  static void recordEvent(const std::string& name, const json::Json& properties);
  // The event pipeline: context, then the properties, then the request's final properties
  // (they win); delivered through the request's recorder when there is one, else anywhere.
  // Completes when delivered; never fails.
  static toolkit::async::Future<void> record(const std::string& name, const json::Json& properties,
                                             const RequestDiagnosticContextPtr& request);

  // ---- lifecycle and hand-overs ----

  // Once; later calls do nothing. Follows the app lifecycle (hidden, paused and detached
  // flush everything pending).
  static void installLifecycleTracking();
  static bool lifecycleTrackingInstalled();
  // Sweeps the requests in flight, forces the roll-up, the failure series and the
  // interaction counts out, then flushes the recorder (at most 2 s). Never fails.
  static toolkit::async::Future<void> handOverBeforeExit();
  // The same before the signed-in account changes, with the given bound for the flush.
  static toolkit::async::Future<void> handOverBeforeAccountChange(time::Duration timeout = std::chrono::seconds(3));
  // The app was hidden, paused or detached: the same steps, the flush not awaited.
  static void leavingScreen();

  // Runs work that the user did not ask for (polls, refreshes): requests started inside it
  // are background requests.
  template <class Work>
  static auto background(Work&& work) {
    return toolkit::async::Zone::run(toolkit::async::ZoneValues().set(backgroundWorkKey(), true),
                                     std::forward<Work>(work));
  }
  static bool inBackgroundWork();

  // ---- requests ----

  // A request about to go out: a new request id (UUID v4) in "X-Client-Request-ID" and, in
  // an attempt, the attempt id in "X-Client-Attempt-ID"; a record in its extras, unless it
  // carries one already (a replay keeps its tags). Uploads of "/events" and requests marked
  // "diagnostics_skip" are not tracked.
  static void requestStarted(const toolkit::http::RequestOptionsPtr& options);
  // A request that ended with an answer or a failure: the back-off is told first (unless
  // the failure happened under a reconnect hold), then the record is finished and leaves the
  // requests in flight, and its event is written or it is rolled up.
  static void requestFinished(const toolkit::http::RequestOptionsPtr& options,
                              const std::optional<toolkit::http::Response>& response, const std::exception_ptr& failure);
  // The request will be repeated after a token refresh: it leaves the requests in flight
  // without being finished.
  static void deferAuthRetry(const toolkit::http::RequestOptionsPtr& options);
  // A failed attempt that is replayed on another base.
  static void attemptFailed(const toolkit::http::RequestOptionsPtr& options, const toolkit::http::HttpException& failure,
                            const std::string& originClass);
  // True only for a failure without an answer (connect time-out, connection error, or
  // another kind caused by a socket error) whose request record is already finished.
  static bool networkFailureReported(const std::exception_ptr& error);
  // The record of the request behind a failure (an HTTP client error or a response), finished
  // now when it was not yet; null when there is none. Pass it to record with the failure's
  // event, so that it goes to the request's account and carries its properties.
  static RequestDiagnosticContextPtr forFailure(const std::exception_ptr& cause);
  static RequestDiagnosticContextPtr forFailure(const toolkit::http::Response& response);

  // Reports every request in flight for 10 s or more (all of them with `all`) once as
  // "api_request_started".
  static void sweepInFlight(bool all = false);
  // Writes the roll-up window once ten minutes passed (at once when forced).
  static void flushRequestRollup(bool force = false);
  // Writes the failure series once half an hour passed (at once when forced).
  static void flushFailureSeries(bool force = false);

  // The operation template of a URI: "/api/services/:param/autofix".
  static std::string endpoint(std::string_view uri);
  // The HTTP client's failure kind as events name it ("connectionTimeout", "connectionError", ...).
  static std::string failureKindName(toolkit::http::FailureKind kind);

  // The record in a request's marks, or null.
  static RequestDiagnosticContextPtr contextOf(const toolkit::http::RequestOptions& options);
  static std::size_t requestsInFlight();

  // ---- interactions ----

  // One more interaction of this kind and action on the current screen, reported later.
  static void countInteraction(const std::string& kind, const std::string& action);
  // One interaction recorded as "ui_interaction" with these properties ("kind", "action",
  // "control"), or counted when more than 20 this second or 5,000 this hour came.
  static void recordInteraction(const json::Json& properties);
  // Writes the pending counts as "ui_interaction" events with "aggregated" and
  // "occurrence_count", under the current screen.
  static void flushInteractionCounts();

  // ---- clocks ----

  // Milliseconds since the epoch, of the app's clock.
  static std::int64_t wallMs();
  // Monotonic milliseconds of the app's clock.
  static std::int64_t nowMs();

  // Forgets the requests in flight, roll-ups, series and counts (tests, a new world).
  static void reset();

 private:
  static const toolkit::async::ZoneKey<bool>& backgroundWorkKey();
};

}  // namespace korvel::app
