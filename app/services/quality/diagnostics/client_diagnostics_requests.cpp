// ClientDiagnostics: the records of API requests, their events, roll-ups and failure series.

#include <algorithm>
#include <regex>

#include "app/services/api/api_client_steps.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/diagnostics/client_diagnostics_state.h"
#include "app/services/quality/diagnostics/requests/request_endpoint.h"
#include "lib/crypto/uuid.h"
#include "lib/text/url.h"
#include "platform/toolkit/http/extras.h"
#include "platform/toolkit/http/unreachable_failure.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

std::deque<RequestDiagnosticContextPtr>& inFlight() { return diagnosticsState().inFlight; }

void leaveInFlight(const RequestDiagnosticContextPtr& context) { std::erase(inFlight(), context); }

bool finished(const RequestDiagnosticContext& d) { return d.finalProps.has_value(); }

std::optional<std::string> textMark(const http::RequestOptions& options, const char* name) {
  const std::string* value = http::extraValue<std::string>(options.extra, name);
  return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
}

std::string pathOf(const std::string& url) {
  if (std::optional<text::Url> parsed = text::Url::parseReference(url)) return parsed->path();
  return url.substr(0, url.find_first_of("?#"));
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The analytics upload itself, and requests their callers keep out of diagnostics.
bool isTelemetry(const http::RequestOptions& options) {
  return endsWith(pathOf(options.url()), "/events") || http::extraFlag(options.extra, ClientDiagnostics::kSkipMark);
}

json::Json requestProps(const http::RequestOptions& options) {
  json::Json props = json::Json::object();
  const std::optional<std::string> requestId = textMark(options, ClientDiagnostics::kRequestIdMark);
  const std::optional<std::string> attemptId = textMark(options, ClientDiagnostics::kAttemptIdMark);
  props["request_id"] = requestId ? json::Json(*requestId) : json::Json();
  props["attempt_id"] = attemptId ? json::Json(*attemptId) : json::Json();
  props["operation"] = ClientDiagnostics::endpoint(options.url());
  props["method"] = options.method;
  return props;
}

std::string failoverOf(const http::RequestOptions& options) {
  return textMark(options, kDiagnosticFailoverMark).value_or("none");
}

// The start properties with the elapsed time and the lifecycle around the request.
json::Json finishProps(const RequestDiagnosticContext& d, std::int64_t now) {
  const RequestLifecycle& lifecycle = diagnosticsState().lifecycle;
  json::Json props = d.startProps.is_object() ? d.startProps : json::Json::object();
  props["elapsed_ms"] = now - d.startedMs;
  props["lifecycle_at_start"] = RequestLifecycle::name(d.lifecycleAtStart);
  props["lifecycle_at_finish"] = RequestLifecycle::name(lifecycle.state);
  props["background_span"] = lifecycle.span(d.lifecycleAtStart, d.backgroundCountAtStart, d.detachedCountAtStart);
  return props;
}


bool isErrorCodeText(const std::string& code) {
  static const std::regex pattern("^[a-zA-Z0-9_.-]{1,100}$");
  return std::regex_match(code, pattern);
}

void deliverFlushed(std::vector<RequestRollups::Flushed> flushed) {
  for (RequestRollups::Flushed& f : flushed) {
    recordThrough("api_request_finished", f.props, nullptr, f.recorder).ignore();
  }
}

void endFailureSeries() {
  ClientDiagnostics::flushFailureSeries(true);
  diagnosticsState().series.reset();
}

void addToRollup(const RequestDiagnosticContext& d, std::int64_t elapsedMs) {
  const auto text = [&](const char* key) {
    const json::Json& v = d.startProps.is_object() && d.startProps.contains(key) ? d.startProps.at(key) : json::Json();
    return v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump();
  };
  deliverFlushed(diagnosticsState().rollups.add(d.recorderScope, d.recorder, text("operation"), text("method"), elapsedMs,
                                                ClientDiagnostics::nowMs(), diagnosticsWallNow()));
}

// Finishes a record with its final properties and its outcome.
void finish(RequestDiagnosticContext& d, json::Json props) {
  d.closed = true;
  d.finalProps = std::move(props);
}

}  // namespace

RequestDiagnosticContextPtr ClientDiagnostics::contextOf(const http::RequestOptions& options) {
  const RequestDiagnosticContextPtr* context = http::extraValue<RequestDiagnosticContextPtr>(options.extra, kContextMark);
  return context != nullptr ? *context : nullptr;
}

std::string ClientDiagnostics::endpoint(std::string_view uri) { return requestEndpoint(uri); }

std::string ClientDiagnostics::failureKindName(http::FailureKind kind) {
  switch (kind) {
    case http::FailureKind::connectTimeout:
      return "connectionTimeout";
    case http::FailureKind::sendTimeout:
      return "sendTimeout";
    case http::FailureKind::receiveTimeout:
      return "receiveTimeout";
    case http::FailureKind::badCertificate:
      return "badCertificate";
    case http::FailureKind::badStatus:
      return "badResponse";
    case http::FailureKind::cancelled:
      return "cancel";
    case http::FailureKind::connectionError:
      return "connectionError";
    case http::FailureKind::other:
      break;
  }
  return "unknown";
}

void ClientDiagnostics::requestStarted(const http::RequestOptionsPtr& options) {
  try {
    if (!options || isTelemetry(*options)) return;
    if (const RequestDiagnosticContextPtr kept = contextOf(*options)) {
      // A repeat of the same request (a re-send, or new options that carry its record)
      // keeps its ids.
      options->headers.set(kRequestIdHeader, kept->requestId);
      if (kept->attemptId) options->headers.set(kAttemptIdHeader, *kept->attemptId);
      return;
    }
    installLifecycleTracking();
    auto d = std::make_shared<RequestDiagnosticContext>();
    d->requestId = crypto::uuidV4();
    d->attemptId = attemptId();
    options->extra[kRequestIdMark] = d->requestId;
    if (d->attemptId) options->extra[kAttemptIdMark] = *d->attemptId;
    options->headers.set(kRequestIdHeader, d->requestId);
    if (d->attemptId) options->headers.set(kAttemptIdHeader, *d->attemptId);
    d->startProps = requestProps(*options);
    d->startedMs = nowMs();
    d->recorder = captureDiagnosticRecorder();
    d->recorderScope = diagnosticRecorderScope();
    d->background = inBackgroundWork() || http::extraFlag(options->extra, kBackgroundMark);
    const RequestLifecycle& lifecycle = diagnosticsState().lifecycle;
    d->lifecycleAtStart = lifecycle.state;
    d->backgroundCountAtStart = lifecycle.backgroundCount;
    d->detachedCountAtStart = lifecycle.detachedCount;
    options->extra[kContextMark] = d;
    std::deque<RequestDiagnosticContextPtr>& requests = inFlight();
    if (requests.size() >= kMaxInFlight) requests.pop_front();
    requests.push_back(std::move(d));
    sweepInFlight();
    flushRequestRollup();
  } catch (...) {
    // The request goes out untracked.
  }
}

void ClientDiagnostics::requestFinished(const http::RequestOptionsPtr& options,
                                        const std::optional<http::Response>& response,
                                        const std::exception_ptr& failure) {
  const http::HttpException* error = http::asHttpException(failure);
  try {
    // A request the server answered (with a response, or failing above the HTTP layer) ends
    // a pause; an HTTP-level failure without a response is the back-off's to weigh.
    const bool heldBack = failure && options && http::extraFlag(options->extra, kReconnectHoldHeldMark);
    if (!heldBack) {
      const bool answered = response || error == nullptr;
      ApiBackoff::instance().observe(answered ? std::exception_ptr() : failure);
    }
  } catch (...) {
    // The back-off keeps its state.
  }
  try {
    if (!options || isTelemetry(*options)) return;
    std::optional<int> status;
    const json::Json* data = nullptr;
    if (response) {
      status = response->statusCode;
      data = &response->data;
    } else if (error != nullptr && error->response()) {
      status = error->response()->statusCode;
      data = &error->response()->data;
    }
    const bool dataIsError = data != nullptr && data->is_object() && data->contains("status") &&
                             data->at("status").is_string() && data->at("status").get<std::string>() == "error";
    const bool failed = failure != nullptr || dataIsError || (status && *status >= 400);

    const RequestDiagnosticContextPtr d = contextOf(*options);
    if (d && finished(*d)) return;

    const std::string url = options->url();
    const std::string origin = ApiEndpoint::originClass(url);
    const std::string failover = failoverOf(*options);
    const std::optional<std::string> failedOrigin = textMark(*options, kFailedOriginMark);
    // A missing measurement request is the usual answer, not a failure of the start.
    const bool countsForStart = !(status && *status == 404 && endsWith(pathOf(url), "/measurement-requests"));
    observeRequestEnd(countsForStart, failed, failure, failover, origin);

    const std::int64_t now = nowMs();
    json::Json props = d ? finishProps(*d, now) : json::Json::object();
    props.update(requestProps(*options));
    if (!d) props["background_span"] = "unknown";
    props["api_origin"] = origin;
    props["api_failover"] = failover;
    if (failedOrigin) props["api_failed_origin"] = *failedOrigin;
    props["ok"] = !failed;
    if (status) props["http_status"] = *status;
    if (failure) props["reason"] = error != nullptr ? failureKindName(error->kind()) : std::string("unknown");
    std::optional<std::string> errorCode;
    if (data != nullptr && data->is_object() && data->contains("code") && data->at("code").is_string() &&
        isErrorCodeText(data->at("code").get<std::string>())) {
      errorCode = data->at("code").get<std::string>();
    } else if (error != nullptr) {
      errorCode = ApiBackoff::networkErrorCode(*error);
    }
    if (errorCode) props["error_code"] = *errorCode;

    if (d) {
      d->status = status;
      d->ok = !failed;
      if (error != nullptr) d->failureKind = std::string(http::failureKindName(error->kind()));
      d->errorCode = errorCode;
      d->failover = textMark(*options, kDiagnosticFailoverMark);
      d->failedOrigin = failedOrigin;
      finish(*d, props);
      leaveInFlight(d);
    }

    // Network failures of background work under one account are folded into one series.
    DiagnosticsState& s = diagnosticsState();
    if (status) {
      endFailureSeries();
    } else if (error != nullptr && http::isUnreachableFailure(*error) && d && d->background) {
      if (s.series && s.series->scope() == d->recorderScope) {
        s.series->add(props, diagnosticsWallNow());
        flushFailureSeries();
        sweepInFlight();
        flushRequestRollup();
        return;
      }
      endFailureSeries();
      s.series.emplace(d->recorderScope, d->recorder, now);
    }

    const json::Json& elapsed = props.contains("elapsed_ms") ? props.at("elapsed_ms") : json::Json();
    const bool quick = elapsed.is_number_integer() && elapsed.get<std::int64_t>() <= kRollupMaxElapsedMs;
    if (!failed && d && d->background && !d->reportedInFlight && failover == "none" && quick) {
      addToRollup(*d, elapsed.get<std::int64_t>());
    } else {
      recordThrough(failed ? "api_request_failed" : "api_request_finished", props, d, nullptr).ignore();
    }
    sweepInFlight();
    flushRequestRollup();
  } catch (...) {
    // Nothing here reaches the HTTP client.
  }
}

void ClientDiagnostics::deferAuthRetry(const http::RequestOptionsPtr& options) {
  if (!options) return;
  if (const RequestDiagnosticContextPtr context = contextOf(*options)) leaveInFlight(context);
}

void ClientDiagnostics::attemptFailed(const http::RequestOptionsPtr& options, const http::HttpException& failure,
                                      const std::string& originClass) {
  if (!options) return;
  options->extra[kDiagnosticFailoverMark] = std::string("switched");
  options->extra[kFailedOriginMark] = originClass;
  try {
    if (!isTelemetry(*options)) observeFailover(failure, originClass);
  } catch (...) {
    // The re-send goes on.
  }
}

bool ClientDiagnostics::networkFailureReported(const std::exception_ptr& error) {
  const http::HttpException* failure = http::asHttpException(error);
  if (failure == nullptr || !http::isUnreachableFailure(*failure)) return false;
  const http::RequestOptionsPtr& options = failure->requestOptions();
  const RequestDiagnosticContextPtr context = options ? contextOf(*options) : nullptr;
  return context && finished(*context);
}

namespace {

RequestDiagnosticContextPtr finishedNow(const http::RequestOptionsPtr& options) {
  if (!options) return nullptr;
  RequestDiagnosticContextPtr d = ClientDiagnostics::contextOf(*options);
  if (d && !finished(*d)) {
    finish(*d, finishProps(*d, ClientDiagnostics::nowMs()));
    leaveInFlight(d);
  }
  return d;
}

}  // namespace

RequestDiagnosticContextPtr ClientDiagnostics::forFailure(const std::exception_ptr& cause) {
  try {
    if (const http::HttpException* failure = http::asHttpException(cause)) return finishedNow(failure->requestOptions());
  } catch (...) {
    // No record then.
  }
  return nullptr;
}

RequestDiagnosticContextPtr ClientDiagnostics::forFailure(const http::Response& response) {
  try {
    return finishedNow(response.request);
  } catch (...) {
    return nullptr;
  }
}

std::size_t ClientDiagnostics::requestsInFlight() { return inFlight().size(); }

void ClientDiagnostics::sweepInFlight(bool all) {
  try {
    if (inFlight().empty()) return;
    const std::int64_t now = nowMs();
    // A copy: recording may start or finish requests.
    const std::deque<RequestDiagnosticContextPtr> requests = inFlight();
    for (const RequestDiagnosticContextPtr& d : requests) {
      if (d->reportedInFlight || finished(*d)) continue;
      if (!all && now - d->startedMs < kInFlightReportMs) continue;
      d->reportedInFlight = true;
      json::Json props = d->startProps.is_object() ? d->startProps : json::Json::object();
      props["state"] = "in_flight";
      props["elapsed_ms"] = now - d->startedMs;
      recordThrough("api_request_started", props, d, nullptr).ignore();
    }
  } catch (...) {
    // The sweep is tried again at the next request.
  }
}

void ClientDiagnostics::flushRequestRollup(bool force) {
  try {
    deliverFlushed(diagnosticsState().rollups.flush(force, nowMs()));
  } catch (...) {
    // The window is gone; nothing reaches the caller.
  }
}

void ClientDiagnostics::flushFailureSeries(bool force) {
  try {
    DiagnosticsState& s = diagnosticsState();
    if (!s.series) return;
    std::optional<json::Json> props = s.series->takeWindow(force, nowMs());
    if (!props) return;
    recordThrough("api_request_failed", *props, nullptr, s.series->recorder()).ignore();
  } catch (...) {
    // As above.
  }
}

}  // namespace korvel::app
