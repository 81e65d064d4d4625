#include "app/services/draxo/backend/draxo_request_channel.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/services/business/corporate_activity_consent.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/draxo/backend/draxo_enrolled_ports.h"
#include "app/services/draxo/backend/draxo_reply_body.h"
#include "app/services/draxo/backend/draxo_request_errors.h"
#include "app/services/draxo/backend/split_exit_notice.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/text/ascii_case.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/utf16.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr int kUnauthorized = 401;

// The checks between the steps: the scope first, then the caller's ownership.
void check(const AccountRequestScope& scope, const CurrencyTest& ownership) {
  scope.requireCurrent();
  if (!scope.isCurrent() || (ownership && !ownership())) throw toolkit::async::StateError(kDraxoRequestSuperseded);
}

bool wrapsFormatError(const http::HttpException& failure) {
  const auto* inner = std::any_cast<std::exception_ptr>(&failure.error());
  return inner != nullptr && *inner && toolkit::async::typeNameOf(*inner) == "FormatException";
}

// The request cannot have reached the server.
bool preTransmit(const http::HttpException& failure) {
  if (failure.response()) return false;
  if (failure.kind() == http::FailureKind::connectTimeout) return true;
  if (failure.cause() == http::FailureCause::hostLookup) return true;
  if (!http::isSocketCause(failure.cause())) return false;
  const std::string message = text::asciiLower(failure.transportError().message + " " + failure.message());
  return message.find("failed host lookup") != std::string::npos ||
         message.find("no address associated with hostname") != std::string::npos ||
         message.find("nodename nor servname provided") != std::string::npos;
}

bool worthRetrying(const http::HttpException& failure) {
  if (!failure.response()) return failure.kind() != http::FailureKind::cancelled;
  if (failure.response()->statusCode >= 500) return true;
  return wrapsFormatError(failure);
}

std::string contentTypeOf(const http::Response& response) {
  return response.headers.value("content-type").value_or("-");
}

// The options of one attempt: the client's headers, the bearer token, the Draxo headers,
// the marks and the action's time-outs, guarded by the scope and the caller's ownership.
http::RequestOptionsPtr attemptOptions(const AccountRequestScope& scope, const CurrencyTest& ownership,
                                       const std::string& serviceId, const std::string& action,
                                       const json::Json& body, bool authRetryable) {
  AccountOptionsArgs args;
  args.headers.set("X-Korvel-Capabilities", "draxo_extra_port");
  if (std::optional<std::string> port = MyAPI::draxoPortOverride(serviceId)) args.headers.set("X-Korvel-Draxo-Port", *port);
  const int accepted = CorporateActivityConsent::acceptedVersion(serviceId, scope.expectedAccountRevision());
  if (accepted > 0) args.headers.set("X-Corporate-Activity-Version", std::to_string(accepted));
  const bool challenge = action == "challenge";
  if (challenge) args.extra["korvel_idempotent_retry"] = true;
  if (authRetryable) args.extra[kAuthRetryableMark] = true;
  args.isCurrent = [scope, ownership] { return scope.isCurrent() && (!ownership || ownership()); };
  args.sendTimeout = challenge ? DraxoRequestChannel::kChallengeSendTimeout : DraxoRequestChannel::kEnrollSendTimeout;
  args.receiveTimeout =
      challenge ? DraxoRequestChannel::kChallengeReceiveTimeout : DraxoRequestChannel::kEnrollReceiveTimeout;
  http::RequestOptionsPtr options = _accountOptions(scope, std::move(args));
  options->method = "POST";
  options->path =
      ApiEndpoint::current() + "/services/" + text::percentEncodeComponent(serviceId) + "/draxo/" + action;
  options->data = body;
  return options;
}

// What an enrollment's reply tells besides its envelope.
void handOnSideFacts(const std::string& serviceId, const http::Response& reply, const json::Json& decoded) {
  DraxoEnrolledPorts::rememberEnrolled(serviceId, decoded["data"]);
  if (const auto& record = DraxoRequestChannel::hooks().recordEntryCandidates) {
    const auto candidates = decoded.find("entry_candidates");
    record(serviceId, candidates != decoded.end() ? *candidates : json::Json());
  }
  SplitExitNotice::report(serviceId,
                          SplitExitNotice::parseHeader(reply.headers.value(DraxoRequestChannel::kSplitUnavailableHeader)));
}

json::Json resultOf(const json::Json& decoded) {
  json::Json result = decoded["data"];
  for (const char* member : {"lease_ticket", "lease_valid_until"}) {
    const auto it = decoded.find(member);
    if (it == decoded.end() || !it->is_string() || result.contains(member)) continue;
    const std::size_t length = text::utf16Length(it->get_ref<const std::string&>());
    if (length >= 1 && length <= DraxoRequestChannel::kMaxLeaseChars) result[member] = *it;
  }
  return result;
}

}  // namespace

DraxoRequestHooks& DraxoRequestChannel::hooks() {
  static auto* h = new DraxoRequestHooks;
  return *h;
}

std::string DraxoRequestChannel::_draxoUnexpectedBody(const json::Json& body) { return draxoUnexpectedBody(body); }

Future<json::Json> DraxoRequestChannel::draxoRequest(std::string serviceId, std::string action, json::Json body,
                                                     int expectedAccountRevision, CurrencyTest ownership) {
  return _draxoRequestReply(std::move(serviceId), std::move(action), std::move(body), expectedAccountRevision,
                            std::move(ownership))
      .future();
}

Task<json::Json> DraxoRequestChannel::_draxoRequestReply(std::string serviceId, std::string action, json::Json body,
                                                         int expectedAccountRevision, CurrencyTest ownership) {
  MyApiAccountClient& client = MyApiAccountClient::instance();
  const AccountRequestScope scope = captureAccountRequestScope(client, expectedAccountRevision);
  // A scope taken for a revision that is no longer the account's can never be current.
  if (scope.expectedAccountRevision() != expectedAccountRevision || client.accountRevision() != expectedAccountRevision) {
    throw toolkit::async::StateError(kDraxoRevisionChanged);
  }

  check(scope, ownership);
  const json::Json sent = body.is_object() ? body : json::Json::object();
  if (action != "challenge" && action != "enroll") throw DraxoArgumentError(kDraxoActionMessage);
  const bool challenge = action == "challenge";

  check(scope, ownership);
  const CurrencyTest stillCurrent = [scope, ownership] { return scope.isCurrent() && (!ownership || ownership()); };
  Future<void> freshness = TokenRefresh::ensureFreshToken(stillCurrent);
  co_await freshness;
  check(scope, ownership);

  std::optional<http::Response> reply;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    check(scope, ownership);
    http::RequestOptionsPtr options = attemptOptions(scope, ownership, serviceId, action, sent, true);
    std::exception_ptr failure;
    try {
      Future<http::Response> sending = client.send(options);
      reply = co_await sending;
    } catch (...) {
      failure = std::current_exception();
    }

    if (!failure) {
      check(scope, ownership);
      if (isDraxoDataReply(decodeDraxoReplyBody(reply->data))) break;
      if (!challenge || attempt >= kAttempts) break;
      const time::Duration pause = kBackOffStep * attempt;
      check(scope, ownership);
      Future<void> backOff = toolkit::async::delay(pause);
      co_await backOff;
      check(scope, ownership);
      continue;
    }

    const http::HttpException* error = http::asHttpException(failure);
    if (error == nullptr) std::rethrow_exception(failure);
    check(scope, ownership);
    if (error->statusCode() == kUnauthorized) {
      check(scope, ownership);
      try {
        Future<void> refresh = _refreshForDraxo(scope, ownership, options->headers.value("Authorization")).future();
        co_await refresh;
      } catch (...) {
        _finishDeferredAuthError(client, failure, error->response());
        throw;
      }
      check(scope, ownership);
      // The one replay after the refresh: its answer or failure ends the loop.
      http::RequestOptionsPtr replay = attemptOptions(scope, ownership, serviceId, action, sent, false);
      Future<http::Response> replaying = client.send(replay);
      reply = co_await replaying;
      break;
    }
    const bool mayRepeat = challenge || preTransmit(*error);
    if (!mayRepeat || attempt >= kAttempts || !worthRetrying(*error)) std::rethrow_exception(failure);
    const time::Duration pause = kBackOffStep * attempt;
    check(scope, ownership);
    Future<void> backOff = toolkit::async::delay(pause);
    co_await backOff;
    check(scope, ownership);
  }

  check(scope, ownership);
  const json::Json decoded = decodeDraxoReplyBody(reply->data);
  if (!isDraxoDataReply(decoded)) {
    throw DraxoFormatException(kDraxoResponseMessage, std::nullopt, "HTTP " + std::to_string(reply->statusCode) + " " +
                                                      contentTypeOf(*reply) + " " + draxoUnexpectedBody(decoded));
  }
  if (!challenge) handOnSideFacts(serviceId, *reply, decoded);
  co_return resultOf(decoded);
}

Task<> DraxoRequestChannel::_refreshForDraxo(AccountRequestScope scope, CurrencyTest isCurrent,
                                             std::optional<std::string> authorization) {
  // The account request's refresh, tried again 1 s and 3 s later while it finds no server.
  auto outcome = std::make_shared<RefreshOutcome>(RefreshOutcome::refreshed);
  ReplayRefreshPlan plan;
  plan.authorization = std::move(authorization);
  plan.isCurrent = [scope, isCurrent] { return scope.isCurrent() && (!isCurrent || isCurrent()); };
  plan.requireCurrent = [scope, isCurrent] { check(scope, isCurrent); };
  plan.pausesWhileUnanswered = {std::chrono::seconds(1), std::chrono::seconds(3)};
  plan.refresh = [outcome](CurrencyTest test) {
    return TokenRefresh::refreshTokenWithOutcome(std::move(test)).then([outcome](const RefreshResult& result) {
      *outcome = result.outcome;
      return ReplayRefresh{result.result, result.outcome == RefreshOutcome::unreachable};
    });
  };
  Task<ReplayRefresh> refreshing = _refreshForReplay(&MyApiAccountClient::instance(), std::move(plan));
  const ReplayRefresh refreshed = co_await refreshing;
  if (!refreshed.result.isSuccess()) throw SessionRefreshFailed(*outcome);
}

}  // namespace korvel::app
