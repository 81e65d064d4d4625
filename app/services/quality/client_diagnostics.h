#pragma once

// ClientDiagnostics: the client's diagnostic records. What exists so far: lifecycle
// tracking (marks itself installed), recording an event (written to the debug log with its
// properties, since nothing is sent yet), the hand-over before exit (nothing is buffered,
// so it completes at once), running work as background work (runs it unchanged) and the
// records of API requests:
//
//   ClientDiagnostics::requestStarted(options);          // "X-Client-Request-ID", in flight
//   ClientDiagnostics::requestFinished(options, response, failure);   // back-off told, closed
//
// A request's record travels in its marks ("diagnostic_context"), so a replay of the same
// options keeps its request id. At most 256 requests are in flight; the oldest is dropped.
// Runs on the app's event loop.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/request_options.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

// What the diagnostics keep of one API request.
struct RequestDiagnosticContext {
  std::string requestId;
  std::optional<std::string> attemptId;
  bool closed = false;
  std::optional<int> status;
  bool ok = false;
  std::optional<std::string> failureKind;
  std::optional<std::string> errorCode;
  std::optional<std::string> failover;
  std::optional<std::string> failedOrigin;
};
using RequestDiagnosticContextPtr = std::shared_ptr<RequestDiagnosticContext>;

class ClientDiagnostics {
 public:
  static constexpr const char* kContextMark = "diagnostic_context";
  static constexpr const char* kFailedOriginMark = "diagnostic_failed_origin";
  static constexpr const char* kRequestIdHeader = "X-Client-Request-ID";
  static constexpr const char* kAttemptIdHeader = "X-Client-Attempt-ID";
  static constexpr std::size_t kMaxInFlight = 256;

  // Once; later calls do nothing.
  static void installLifecycleTracking() { lifecycleTracked() = true; }
  static bool lifecycleTrackingInstalled() { return lifecycleTracked(); }

  static void record(const std::string& name, const std::vector<std::pair<std::string, std::string>>& properties);
  // The same with the properties as a JSON object (texts as they are, other values as JSON).
  static void recordEvent(const std::string& name, const json::Json& properties);

  static toolkit::async::Future<void> handOverBeforeExit() { return toolkit::async::makeReadyFuture(); }
  // The same before the signed-in account changes (a switch, an additional account).
  static toolkit::async::Future<void> handOverBeforeAccountChange() { return toolkit::async::makeReadyFuture(); }

  template <class Work>
  static auto background(Work&& work) {
    return std::forward<Work>(work)();
  }

  // A request about to go out: a new request id (UUID v4) in "X-Client-Request-ID" and a
  // record in its marks, unless it carries one already (a replay keeps its tags).
  static void requestStarted(const toolkit::http::RequestOptionsPtr& options);
  // A request that ended with an answer or a failure: the back-off is told first (unless
  // the failure happened under a reconnect hold), then the record is closed and leaves the
  // requests in flight.
  static void requestFinished(const toolkit::http::RequestOptionsPtr& options,
                              const std::optional<toolkit::http::Response>& response, const std::exception_ptr& failure);
  // The request will be repeated after a token refresh: it leaves the requests in flight
  // without being closed.
  static void deferAuthRetry(const toolkit::http::RequestOptionsPtr& options);
  // A failed attempt that is replayed on another base.
  static void attemptFailed(const toolkit::http::RequestOptionsPtr& options, const toolkit::http::HttpException& failure,
                            const std::string& originClass);
  // True only for a failure without an answer (connect time-out, connection error, or
  // another kind caused by a socket error) whose request record is already closed.
  static bool networkFailureReported(const std::exception_ptr& error);

  // The record in a request's marks, or null.
  static RequestDiagnosticContextPtr contextOf(const toolkit::http::RequestOptions& options);
  static std::size_t requestsInFlight();
  // Forgets the requests in flight (tests, a new world).
  static void reset();

 private:
  static bool& lifecycleTracked() {
    static bool installed = false;
    return installed;
  }
};

}  // namespace korvel::app
