#include "app/services/api/api_client_steps.h"

#include <algorithm>
#include <cctype>

#include "app/services/api/my_api.h"
#include "app/services/api/speed_server_clock.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/call_results/server_decision.h"
#include "lib/json/reader.h"
#include "lib/text/ascii_case.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;
using FailureKind = http::FailureKind;
using FailureCause = http::FailureCause;

namespace {

// The URL's path; "" for text that is no URL.
std::string pathOf(std::string_view url) {
  const std::optional<text::Url> parsed = text::Url::parseReference(url);
  return parsed ? parsed->path() : std::string();
}

http::HttpException superseded(const http::RequestOptionsPtr& options) {
  const bool inboxHolds = _inboxRequestIsCurrent(*options);
  return http::HttpException::cancelled(
      options, "Account request superseded",
      std::string(inboxHolds ? "account_request_superseded" : "inbox_account_changed"));
}

bool authRetryPending(const http::RequestOptions& options, std::optional<int> status) {
  return status == 401 &&
         (http::extraFlag(options.extra, kAuthRetryableMark) || http::extraFlag(options.extra, kAnonymousCatalogMark));
}

// Whether a request must wait for a token refresh in flight before it goes out.
bool waitsForRefresh(const http::RequestOptions& options) {
  if (options.extra.find(kAccountOwnerGuardMark) == options.extra.end()) return false;
  if (options.extra.find(kDraxoFixedAuthorizationMark) != options.extra.end()) return false;
  if (http::extraFlag(options.extra, kAnonymousCatalogMark)) return false;
  if (!_sentAuthorization(options)) return false;
  const std::string url = options.url();
  const std::string path = pathOf(url);
  return !path.ends_with("/refresh-token") && !path.ends_with("/logout");
}

void observeDate(const http::Headers& headers) {
  const MyApiHooks& hooks = MyAPI::hooks();
  if (!hooks.observeHttpDate) return;
  if (std::optional<std::string> date = headers.value("date")) hooks.observeHttpDate(*date, headers.value("age"));
}

// A fresh GET answer teaches the speed tests the server's clock.
void observeSpeedClock(const http::Response& response) {
  const http::RequestOptionsPtr& options = response.request;
  if (!options || text::asciiUpper(options->method) != "GET") return;
  const auto* startedAt = http::extraValue<time::MonoTime>(options->extra, kSpeedClockMark);
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  if (startedAt == nullptr || executor == nullptr) return;
  const std::string url = options->url();
  MyAPI::_speedClock().observe({.age = response.headers.value("age"),
                                .currentBase = ApiEndpoint::current(),
                                .date = response.headers.value("date"),
                                .requestBase = ApiEndpoint::matchingBase(url),
                                .elapsed = executor->now() - *startedAt,
                                .status = response.statusCode,
                                .url = url});
}

// The diagnostics' record and clock hint of a failure that ends here.
void finish(const http::HttpException& error) {
  if (error.response()) observeDate(error.response()->headers);
  const http::RequestOptionsPtr& options = error.requestOptions();
  if (!options || !_accountRequestIsCurrent(*options)) return;
  const MyApiHooks& hooks = MyAPI::hooks();
  if (authRetryPending(*options, error.statusCode())) {
    if (hooks.deferAuthRetry) hooks.deferAuthRetry(options);
  } else if (hooks.requestFinished) {
    hooks.requestFinished(options, error.response(), std::make_exception_ptr(error));
  }
}

void moveOntoBase(http::RequestOptions& options, const std::string& url, const std::string& from,
                  const std::string& to) {
  options.path = ApiEndpoint::replaceBase(url, from, to);
  options.baseUrl.clear();
}

// The replay's answer, or its failure (already finished by the replay's own error step).
Task<http::ErrorAction> replay(http::HttpClient client, http::RequestOptionsPtr options) {
  std::exception_ptr failure;
  try {
    http::Response response = co_await client.fetch(options);
    co_return http::ErrorAction::resolve(std::move(response));
  } catch (...) {
    failure = std::current_exception();
  }
  if (const http::HttpException* error = http::asHttpException(failure)) co_return http::ErrorAction::reject(*error);
  co_return http::ErrorAction::reject(
      http::HttpException(FailureKind::other, options, "Replay failed", std::nullopt, {}, failure));
}

}  // namespace

std::optional<std::string> _sentAuthorization(const http::RequestOptions& options) {
  return options.headers.value("authorization");
}

bool _isGatewayFailureResponse(const http::Response& response) {
  switch (response.statusCode) {
    case 502:
    case 504:
      return true;
    case 503:
      return !(response.decodedAsJson ? ServerDecision::reasonOf(response.data) : ServerDecision::reasonOf(response.body));
    default:
      return false;
  }
}

bool _looksUnreachable(const http::HttpException& error) {
  if (error.response()) return _isGatewayFailureResponse(*error.response());
  const FailureCause cause = error.cause();
  switch (error.kind()) {
    case FailureKind::connectTimeout:
    case FailureKind::sendTimeout:
    case FailureKind::receiveTimeout:
    case FailureKind::connectionError:
      return true;
    case FailureKind::badCertificate:
      return http::isSocketCause(cause) || cause == FailureCause::tlsHandshake;
    case FailureKind::other:
      return http::isSocketCause(cause) || cause == FailureCause::tlsHandshake || cause == FailureCause::httpProtocol;
    case FailureKind::cancelled:
    case FailureKind::badStatus:
      return false;
  }
  return false;
}

bool _neverReachedServer(const http::HttpException& error) {
  if (error.response()) return false;
  switch (error.kind()) {
    case FailureKind::connectTimeout:
    case FailureKind::connectionError:
      return true;
    case FailureKind::other:
      return error.cause() == FailureCause::tlsHandshake;
    default:
      return false;
  }
}

bool _issuedRefreshSuccessIsCurrent(const http::Response& response) {
  if (!response.request) return false;
  const http::RequestOptions& options = *response.request;
  const auto* guard = http::extraValue<std::function<bool()>>(options.extra, kRefreshSuccessOwnerGuardMark);
  if (guard == nullptr || !*guard || !(*guard)()) return false;
  if (!_inboxRequestIsCurrent(options)) return false;
  if (text::asciiUpper(options.method) != "POST") return false;
  if (!pathOf(options.url()).ends_with("/refresh-token")) return false;
  if (response.statusCode != 200) return false;
  json::Json body = response.data;
  if (!response.decodedAsJson && body.is_string()) {
    json::Result<json::Json> decoded = json::parse(body.get_ref<const std::string&>());
    body = decoded ? std::move(decoded).value() : json::Json();
  }
  if (!body.is_object()) return false;
  auto status = body.find("status");
  if (status == body.end() || !status->is_string() || status->get<std::string>() != "success") return false;
  auto data = body.find("data");
  if (data == body.end() || !data->is_object()) return false;
  auto token = data->find("access_token");
  return token != data->end() && token->is_string();
}

Task<http::RequestAction> ApiClientSteps::onRequest(http::RequestOptionsPtr options, http::HttpClient) {
  const MyApiHooks& hooks = MyAPI::hooks();
  if (hooks.reconnectHoldGate) co_await hooks.reconnectHoldGate(options->url());
  if (!_accountRequestIsCurrent(*options)) co_return http::RequestAction::reject(superseded(options));

  if (waitsForRefresh(*options) && hooks.refreshInFlight && hooks.refreshInFlight() && hooks.awaitInFlightRefresh) {
    toolkit::async::Future<void> wait = toolkit::async::timeout(hooks.awaitInFlightRefresh(), MyAPI::kRefreshWait);
    try {
      co_await wait;
    } catch (...) {
      // A failed or overlong refresh still lets the request go out, with the token it has.
    }
    if (!_accountRequestIsCurrent(*options)) co_return http::RequestAction::reject(superseded(options));
    if (MyAPI::accessToken && !MyAPI::accessToken->empty()) {
      options->headers.set("Authorization", "Bearer " + *MyAPI::accessToken);
    }
  }

  if (hooks.requestStarted) hooks.requestStarted(options);

  const std::string url = options->url();
  if (std::optional<std::string> base = ApiEndpoint::matchingBase(url)) {
    options->followRedirects = false;
    if (!http::extraFlag(options->extra, kEndpointRetriedMark)) {
      const std::string target = co_await ApiEndpoint::ready();
      moveOntoBase(*options, url, *base, target);
    }
  }

  if (!_accountRequestIsCurrent(*options)) co_return http::RequestAction::reject(superseded(options));
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) {
    options->extra[kSpeedClockMark] = executor->now();
  }
  co_return http::RequestAction::next();
}

Task<http::ResponseAction> ApiClientSteps::onResponse(http::Response response, http::HttpClient) {
  const http::RequestOptionsPtr options = response.request;
  if (options && !_accountRequestIsCurrent(*options) && !_issuedRefreshSuccessIsCurrent(response)) {
    co_return http::ResponseAction::reject(superseded(options));
  }
  const MyApiHooks& hooks = MyAPI::hooks();
  if (options) {
    if (authRetryPending(*options, response.statusCode)) {
      if (hooks.deferAuthRetry) hooks.deferAuthRetry(options);
    } else if (hooks.requestFinished) {
      hooks.requestFinished(options, response, nullptr);
    }
  }
  observeDate(response.headers);
  observeSpeedClock(response);
  co_return http::ResponseAction::next(std::move(response));
}

Task<http::ErrorAction> ApiClientSteps::onError(http::HttpException error, http::HttpClient client) {
  const http::RequestOptionsPtr options = error.requestOptions();
  if (!options || !_accountRequestIsCurrent(*options)) co_return http::ErrorAction::next(std::move(error));
  const MyApiHooks& hooks = MyAPI::hooks();
  const bool unreachable = _looksUnreachable(error);

  if (unreachable && http::extraFlag(options->extra, kReconnectHoldHeldMark)) {
    const bool inOwnerZone = hooks.inReconnectHoldOwnerZone && hooks.inReconnectHoldOwnerZone();
    if (!http::extraFlag(options->extra, kReconnectHoldRetryMark) && _neverReachedServer(error) && !inOwnerZone) {
      if (hooks.reconnectHoldReleased) co_await hooks.reconnectHoldReleased();
      if (!_accountRequestIsCurrent(*options)) co_return http::ErrorAction::next(std::move(error));
      options->extra[kReconnectHoldRetryMark] = true;
      options->extra.erase(kReconnectHoldHeldMark);
      co_return co_await replay(client, options);
    }
    finish(error);
    co_return http::ErrorAction::next(std::move(error));
  }

  const std::string url = options->url();
  const std::optional<std::string> base =
      unreachable && !http::extraFlag(options->extra, kEndpointRetriedMark) ? ApiEndpoint::matchingBase(url)
                                                                           : std::nullopt;
  if (base) {
    const std::string originClass = ApiEndpoint::originClass(url);
    const std::optional<std::string> next = co_await ApiEndpoint::switchAfterFailure(*base);
    if (!_accountRequestIsCurrent(*options)) co_return http::ErrorAction::next(std::move(error));
    if (!next) {
      options->extra[kDiagnosticFailoverMark] = std::string("no_candidate");
      finish(error);
      co_return http::ErrorAction::next(std::move(error));
    }
    const std::string method = text::asciiUpper(options->method);
    const bool replayable = method == "GET" || method == "HEAD" || method == "OPTIONS" ||
                            http::extraFlag(options->extra, kIdempotentRetryMark) || _neverReachedServer(error);
    if (!replayable) {
      options->extra[kDiagnosticFailoverMark] = std::string("not_replayable");
      finish(error);
      co_return http::ErrorAction::next(std::move(error));
    }
    if (hooks.attemptFailed) hooks.attemptFailed(options, error, originClass);
    moveOntoBase(*options, url, *base, *next);
    options->extra[kEndpointRetriedMark] = true;
    co_return co_await replay(client, options);
  }

  finish(error);
  co_return http::ErrorAction::next(std::move(error));
}

}  // namespace korvel::app
