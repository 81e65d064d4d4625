/*
 * Sends the preference reads and writes as account requests and reduces each outcome to a value or
 * none, or to true or false. Both entry points capture a scope for the caller's revision and hand
 * it to one shared request loop, which reports trouble by throwing; the tasks around it swallow
 * those exceptions. The scope is checked again after each wait, so an answer for a replaced
 * account is thrown away.
 */
#include "app/services/notifications/server_calls/notification_prefs_calls.h"

#include <exception>
#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

bool successEnvelope(const http::Response& response) {
  const json::Json& body = response.data;
  if (response.statusCode != 200 || !body.is_object()) return false;
  auto status = body.find("status");
  return status != body.end() && *status == "success";
}

// One request to the preferences endpoint for the scope, with one token refresh and one
// repeat after a 401. Throws AccountRequestSuperseded once the scope is not current,
// detail::AccountRefreshFailed for a failed refresh, and the client's errors.
Task<http::Response> prefsRequest(AccountRequestScope scope, std::string method, std::optional<json::Json> body) {
  MyApiAccountClient& client = MyApiAccountClient::instance();
  // The loop has no end condition: a pass returns, throws or, after a first 401 and a good
  // refresh, goes round once more. A 401 on attempt 1 is rethrown.
  for (int attempt = 0;; ++attempt) {
    if (!scope.isCurrent()) throw AccountRequestSuperseded();
    http::RequestOptionsPtr options = _accountOptions(scope);
    options->method = method;
    options->path = ApiEndpoint::current() + "/account/notification-settings";
    options->maxResponseBytes = kNotificationPrefsBytes;
    // Copied, not moved: the repeat after a 401 has to send the same body again.
    if (body) options->data = *body;
    // Kept outside the handler because co_await is not allowed inside a catch block, and the
    // refresh below has to be awaited.
    std::exception_ptr error;
    try {
      Future<http::Response> sent = client.send(options);
      http::Response response = co_await sent;
      scope.requireCurrent();
      co_return response;
    } catch (...) {
      error = std::current_exception();
    }
    // Tested before the failure is looked at, so a replaced account never starts a token refresh.
    if (!scope.isCurrent()) throw AccountRequestSuperseded();
    const http::HttpException* failure = http::asHttpException(error);
    if (attempt > 0 || failure == nullptr || failure->statusCode() != 401) std::rethrow_exception(error);
    Future<DataOrFailure<>> refreshing = client.refreshToken(nullptr);
    const DataOrFailure<> refreshed = co_await refreshing;
    if (!scope.isCurrent()) throw AccountRequestSuperseded();
    if (!refreshed.isSuccess()) throw detail::AccountRefreshFailed(error, refreshed.message());
  }
}

Task<std::optional<json::Json>> getTask(int accountRevision) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance(), accountRevision);
  if (!scope.isCurrent()) co_return std::nullopt;
  try {
    Task<http::Response> sent = prefsRequest(scope, "GET", std::nullopt);
    http::Response response = co_await sent;
    if (!successEnvelope(response)) co_return std::nullopt;
    auto data = response.data.find("data");
    if (data == response.data.end() || !data->is_object()) co_return std::nullopt;
    // An empty object is still a value here, distinct from none.
    co_return *data;
  } catch (...) {
  }
  co_return std::nullopt;
}

Task<bool> saveTask(json::Json prefs, int accountRevision) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance(), accountRevision);
  try {
    // No scope check is needed before this: the loop tests the scope before its first send, and
    // its exception ends as false.
    Task<http::Response> sent = prefsRequest(scope, "PUT", std::move(prefs));
    http::Response response = co_await sent;
    co_return successEnvelope(response);
  } catch (...) {
  }
  co_return false;
}

}  // namespace

Task<std::optional<json::Json>> getNotificationPrefs(int accountRevision) { return getTask(accountRevision); }

Task<bool> saveNotificationPrefs(json::Json prefs, int accountRevision) {
  return saveTask(std::move(prefs), accountRevision);
}

}  // namespace korvel::app
