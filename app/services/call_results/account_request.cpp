#include "app/services/call_results/account_request.h"

#include "app/services/call_results/account_request_guards.h"
#include "app/services/call_results/account_request_superseded.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

using toolkit::http::HttpException;
using toolkit::http::RequestOptionsPtr;
using toolkit::http::Response;

constexpr int kUnauthorized = 401;

bool current(const AccountRequestScope& scope, const CurrencyTest& isCurrent) {
  return scope.isCurrent() && (!isCurrent || isCurrent());
}

void requireCurrent(const AccountRequestScope& scope, const CurrencyTest& isCurrent) {
  if (!current(scope, isCurrent)) throw AccountRequestSuperseded();
}

// The diagnostics' marks of a request (named "diagnostic_..."): its repeat after a refresh
// carries them, so that it stays the same request with the same request id.
toolkit::http::Extras diagnosticMarks(const toolkit::http::Extras& extra) {
  toolkit::http::Extras marks;
  for (const auto& [key, value] : extra) {
    if (key.rfind("diagnostic_", 0) == 0) marks.emplace(key, value);
  }
  return marks;
}

}  // namespace

toolkit::async::Task<Response> _callerAccountRequest(AccountRequestClient* client, AccountRequestScope scope,
                                                     AccountCallerRequest request) {
  requireCurrent(scope, request.isCurrent);
  // The body is held by value here, so a retry sends what the first attempt sent whatever
  // the caller does to its own copy meanwhile.
  const toolkit::http::RequestBody body = request.data;
  const std::string url = text::withQuery(request.path, request.queryParameters);
  // Scope and caller's test together: what the options' guard and the refresh test.
  const CurrencyTest isCurrent = [scope, test = request.isCurrent] { return current(scope, test); };

  toolkit::http::Extras repeated;
  for (int attempt = 0;; ++attempt) {
    requireCurrent(scope, request.isCurrent);
    const bool retryable = request.retryAuth && attempt == 0;
    toolkit::http::Extras marks = std::move(repeated);
    if (retryable) marks[kAuthRetryableMark] = true;
    RequestOptionsPtr options =
        client->accountOptions(scope, isCurrent, request.headers, std::move(marks), request.receiveTimeout);
    options->method = request.method;
    options->path = url;
    options->data = body;
    if (request.maxResponseBytes) options->maxResponseBytes = *request.maxResponseBytes;
    if (request.acceptHttpStatus) options->validateStatus = [](int) { return true; };

    std::optional<Response> answer;
    std::exception_ptr failure;
    try {
      answer = co_await client->send(options);
    } catch (...) {
      failure = std::current_exception();
    }

    if (answer) {
      requireCurrent(scope, request.isCurrent);
      if (!retryable || answer->statusCode != kUnauthorized) co_return std::move(*answer);
    } else {
      const HttpException* http = toolkit::http::asHttpException(failure);
      if (http == nullptr) std::rethrow_exception(failure);
      requireCurrent(scope, request.isCurrent);
      if (!retryable || http->statusCode() != kUnauthorized) std::rethrow_exception(failure);
    }

    // One authorization retry after the refresh.
    ReplayRefreshPlan plan;
    plan.authorization = options->headers.value("Authorization");
    plan.isCurrent = isCurrent;
    plan.requireCurrent = [scope, test = request.isCurrent] { requireCurrent(scope, test); };
    toolkit::async::Task<ReplayRefresh> refreshing = _refreshForReplay(client, std::move(plan));
    const ReplayRefresh refreshed = co_await refreshing;
    if (refreshed.result.isSuccess()) {
      repeated = diagnosticMarks(options->extra);
      continue;
    }

    const std::optional<Response> firstAnswer =
        answer ? answer : toolkit::http::asHttpException(failure)->response();
    _finishDeferredAuthError(*client, failure, firstAnswer);
    if (answer) co_return std::move(*answer);
    throw detail::AccountRefreshFailed(failure, refreshed.result.message());
  }
}

toolkit::async::Task<ReplayRefresh> _refreshForReplay(AccountRequestClient* client, ReplayRefreshPlan plan) {
  const auto check = [&plan] {
    if (plan.requireCurrent) plan.requireCurrent();
  };
  for (std::size_t attempt = 0;; ++attempt) {
    check();
    std::optional<ReplayRefresh> refreshed;
    // Only the first try can be served by a rotation: it is the 401's token that counts.
    if (attempt == 0) {
      if (std::optional<DataOrFailure<>> rotated = client->alreadyRotatedSince(plan.authorization)) {
        refreshed = ReplayRefresh{std::move(*rotated), false};
      }
    }
    if (!refreshed && plan.refresh) {
      toolkit::async::Future<ReplayRefresh> refreshing = plan.refresh(plan.isCurrent);
      refreshed = co_await refreshing;
    } else if (!refreshed) {
      toolkit::async::Future<DataOrFailure<>> refreshing = client->refreshToken(plan.isCurrent);
      DataOrFailure<> result = co_await refreshing;
      refreshed.emplace();
      refreshed->result = std::move(result);
    }
    check();
    if (refreshed->result.isSuccess() || !refreshed->unanswered || attempt >= plan.pausesWhileUnanswered.size()) {
      co_return std::move(*refreshed);
    }
    toolkit::async::Future<void> pause = toolkit::async::delay(plan.pausesWhileUnanswered[attempt]);
    co_await pause;
  }
}

void _finishDeferredAuthError(AccountRequestClient& client, const std::exception_ptr& failure,
                              const std::optional<Response>& response) {
  RequestOptionsPtr options;
  if (const HttpException* http = toolkit::http::asHttpException(failure)) options = http->requestOptions();
  if (!options && response) options = response->request;
  if (!options || !_accountRequestIsCurrent(*options)) return;
  client.requestFinished(options, response, failure);
}

}  // namespace korvel::app
