#include "app/services/server_ops/server_operations.h"

#include <exception>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/kill_switch_settings.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

using Sent = DataOrFailure<http::Response>;
constexpr int kUnauthorized = 401;

// The answer bodies of the server operations are small status envelopes.
constexpr std::size_t kOperationReplyBytes = 64 * 1024;

bool isSuccessEnvelope(const http::Response& response) {
  if (response.statusCode != 200 || !response.data.is_object()) return false;
  auto status = response.data.find("status");
  return status != response.data.end() && *status == "success";
}

DataOrFailure<> envelopeResult(const http::Response& response) {
  if (isSuccessEnvelope(response)) return {};
  return DataOrFailure<>::failure(api_reply::message(response.data).value_or(MyAPI::tr("unexpected_error")));
}

Task<DataOrFailure<>> refreshed() {
  toolkit::async::Future<DataOrFailure<>> refreshing = MyApiAccountClient::instance().refreshToken({});
  DataOrFailure<> result = co_await refreshing;
  co_return result;
}

std::string hostOf(const http::HttpException& error) {
  const http::RequestOptionsPtr& options = error.requestOptions();
  if (!options) return {};
  const std::string& address = options->path.starts_with("http") ? options->path : options->baseUrl;
  std::optional<text::Url> url = text::Url::parse(address);
  return url ? std::string(url->host()) : std::string();
}

ServiceCall restartCall(const std::string& path, bool start) {
  ServiceCall call{.name = start ? "restart" : "restart status", .path = path, .method = start ? "POST" : "GET"};
  call.receiveTimeout = start ? kRestartReceiveTimeout : kRestartStatusTimeout;
  call.sendTimeout = start ? kRestartSendTimeout : kRestartStatusTimeout;
  call.idempotentRetry = start;
  call.maxResponseBytes = kOperationReplyBytes;
  call.acceptHttpStatus = true;  // the statuses are read here, the 401 too
  call.retryAuth = false;
  return call;
}

Task<RestartStartResult> restartAttempt(std::string path, bool retriedAfterRefresh) {
  Task<Sent> sending = bearerSend(restartCall(path, true));
  Sent sent = co_await sending;
  if (!sent.isSuccess()) {
    const http::HttpException* failure = http::asHttpException(sent.cause());
    if (failure == nullptr) co_return RestartStartResult::of(RestartStartOutcome::unavailable);
    KillSwitchSettings::trace("restart POST got no answer: " + std::string(http::failureKindName(failure->kind())) + " " +
                              std::string(http::failureCauseName(failure->cause())) + " " + hostOf(*failure))
        .ignore();
    co_return RestartStartResult::of(RestartStartOutcome::unreachable);
  }
  const http::Response& answer = *sent.data();
  if (answer.statusCode == kUnauthorized && !retriedAfterRefresh) {
    Task<DataOrFailure<>> refreshing = refreshed();
    const DataOrFailure<> refresh = co_await refreshing;
    if (refresh.isSuccess()) {
      Task<RestartStartResult> repeating = restartAttempt(path, true);
      RestartStartResult repeated = co_await repeating;
      co_return repeated;
    }
  }
  if (answer.statusCode >= 200 && answer.statusCode < 300) {
    co_return parseRestartStartResponse(answer.statusCode, answer.data);
  }
  co_return parseRestartStartResponse(answer.statusCode, answer.data, answer.headers.value("retry-after"));
}

Task<std::optional<RestartStatus>> statusAttempt(std::string path, bool retriedAfterRefresh) {
  Task<Sent> sending = bearerSend(restartCall(path, false));
  Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return std::nullopt;
  const http::Response& answer = *sent.data();
  if (answer.statusCode == kUnauthorized && !retriedAfterRefresh) {
    Task<DataOrFailure<>> refreshing = refreshed();
    const DataOrFailure<> refresh = co_await refreshing;
    if (!refresh.isSuccess()) co_return std::nullopt;
    Task<std::optional<RestartStatus>> repeating = statusAttempt(path, true);
    std::optional<RestartStatus> repeated = co_await repeating;
    co_return repeated;
  }
  co_return parseRestartStatusResponse(answer.statusCode, answer.data);
}

// The failure of a redeploy or reinstall refused with an HTTP error.
DataOrFailure<> operationFailure(const Sent& sent) {
  const http::HttpException* error = http::asHttpException(sent.cause());
  if (error != nullptr && error->response() && isRestartRunningRefusal(error->response()->data)) {
    return DataOrFailure<>::failure(MyAPI::tr("restart_vpn_running_other_action"), sent.cause());
  }
  return sent.failureAs<void>();
}

}  // namespace

Task<RestartStartResult> restartService(std::string serviceId) {
  if (serviceId.empty()) co_return RestartStartResult::of(RestartStartOutcome::unavailable);
  const std::optional<std::string> path = servicePath(serviceId, "/restart", IdSegment::encoded);
  if (!path) co_return RestartStartResult::of(RestartStartOutcome::unavailable);
  Task<RestartStartResult> starting = restartAttempt(*path, false);
  RestartStartResult result = co_await starting;
  co_return result;
}

Task<std::optional<RestartStatus>> getRestartStatus(std::string serviceId) {
  if (serviceId.empty()) co_return std::nullopt;
  const std::optional<std::string> path = servicePath(serviceId, "/restart", IdSegment::encoded);
  if (!path) co_return std::nullopt;
  Task<std::optional<RestartStatus>> reading = statusAttempt(*path, false);
  std::optional<RestartStatus> status = co_await reading;
  co_return status;
}

Task<DataOrFailure<>> redeployService(RedeployServiceArgs args) {
  if (args.serviceId.empty()) co_return DataOrFailure<>::failure("service_id is required");
  const std::optional<std::string> path = servicePath(args.serviceId, "/redeploy");
  if (!path) co_return DataOrFailure<>::failure(invalidIdMessage("service_id"));
  ServiceCall call{.name = "redeploy", .path = *path, .method = "POST"};
  call.headers.set("Content-Type", "application/json");
  call.maxResponseBytes = kOperationReplyBytes;
  call.accountScope = args.accountScope;
  // Strict: only a caller test that is there and answers true keeps the call current.
  CurrencyTest strict = args.isCurrent;
  call.isCurrent = [strict] { return strict && strict(); };
  Task<Sent> sending = callerAccountSend(std::move(call));
  Sent sent = co_await sending;
  if (!sent.isSuccess()) {
    if (sent.code() == "account_superseded") co_return sent.failureAs<void>();
    co_return operationFailure(sent);
  }
  co_return envelopeResult(*sent.data());
}

json::Json ReinstallServiceRequest::toJson() const {
  return json::Json{{"service_id", std::string(text::trim(serviceId))}};
}

Task<DataOrFailure<>> reinstallService(std::string serviceId) {
  // The test is on the id as given; the body carries it trimmed.
  if (serviceId.empty()) co_return DataOrFailure<>::failure("service_id is required");
  ServiceCall call{.name = "reinstall", .path = "/services/reinstall", .method = "POST"};
  call.data = ReinstallServiceRequest{serviceId}.toJson();
  call.headers.set("Content-Type", "application/json");
  call.headers.set("X-Korvel-Capabilities", "draxo_extra_port");
  call.maxResponseBytes = kOperationReplyBytes;
  Task<Sent> sending = bearerSend(std::move(call));
  Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return operationFailure(sent);
  co_return envelopeResult(*sent.data());
}

}  // namespace korvel::app
