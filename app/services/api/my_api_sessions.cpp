// The account's sessions (the devices signed in to it) and the pending login approvals.

#include <climits>
#include <cstdint>
#include <exception>
#include <utility>

#include "app/services/api/account_call_failure.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {


AccountRequestScope currentScope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

template <class T>
DataOrFailure<T> answerFailure(const json::Json& body) {
  return DataOrFailure<T>::failure(api_reply::message(body).value_or(MyAPI::tr("unexpected_error")));
}

Task<DataOrFailure<std::vector<AccountSession>>> sessionsTask() {
  using Result = DataOrFailure<std::vector<AccountSession>>;
  const AccountRequestScope before = currentScope();
  Future<DataOrFailure<>> refreshing = MyApiAccountClient::instance().refreshToken(before.currencyTest());
  DataOrFailure<> refreshed = co_await refreshing;
  if (!refreshed.isSuccess()) co_return refreshed.failureAs<std::vector<AccountSession>>();

  // The refresh rotated the token: the call belongs to the session as it is now.
  const AccountRequestScope scope = currentScope();
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/account/sessions";
  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    response = co_await _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) co_return accountCallFailure<std::vector<AccountSession>>(error);

  const json::Json& body = response->data;
  const json::Json* list = body.is_array() ? &body : nullptr;
  if (!list && body.is_object()) {
    auto data = body.find("data");
    if (data != body.end() && data->is_array()) list = &*data;
  }
  if (response->statusCode != 200 || !list) co_return answerFailure<std::vector<AccountSession>>(body);
  std::vector<AccountSession> sessions;
  for (const json::Json& item : *list) {
    if (item.is_object()) sessions.push_back(AccountSession::fromJson(item));
  }
  co_return Result::data(std::move(sessions));
}

// Sends a revoke call; the answer when its status is 200, else the failure.
Task<DataOrFailure<json::Json>> revokeTask(std::string method, std::string path) {
  AccountCallerRequest request;
  request.method = std::move(method);
  request.path = ApiEndpoint::current() + path;
  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    const AccountRequestScope scope = currentScope();
    response = co_await _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) co_return accountCallFailure<json::Json>(error, true);
  if (response->statusCode != 200) co_return answerFailure<json::Json>(response->data);
  co_return DataOrFailure<json::Json>::data(response->data);
}

Task<DataOrFailure<>> revokeOneTask(std::int64_t id) {
  std::string path = "/account/sessions/" + std::to_string(id);
  Task<DataOrFailure<json::Json>> revoking = revokeTask("DELETE", std::move(path));
  DataOrFailure<json::Json> answer = co_await revoking;
  if (!answer.isSuccess()) co_return answer.failureAs<void>();
  co_return DataOrFailure<>();
}

Task<DataOrFailure<int>> revokeOthersTask() {
  Task<DataOrFailure<json::Json>> revoking = revokeTask("POST", "/account/sessions/revoke-others");
  DataOrFailure<json::Json> answer = co_await revoking;
  if (!answer.isSuccess()) co_return answer.failureAs<int>();
  const json::Json& body = *answer.data();
  std::optional<long long> count;
  if (body.is_object() && body.contains("revoked")) {
    count = api_reply::integerOf(body["revoked"]);
  } else if (const json::Json* data = api_reply::dataObject(body); data && data->contains("revoked")) {
    count = api_reply::integerOf((*data)["revoked"]);
  }
  const long long n = count.value_or(0);
  co_return DataOrFailure<int>::data(n < 0 || n > INT32_MAX ? 0 : static_cast<int>(n));
}

Task<DataOrFailure<std::vector<std::string>>> pendingApprovalsTask() {
  using Result = DataOrFailure<std::vector<std::string>>;
  const AccountRequestScope scope = currentScope();
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/login-approval/pending";
  Future<http::Headers> deviceId = MyAPI::_deviceIdHeader();
  request.headers = co_await deviceId;
  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    response = co_await _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) co_return accountCallFailure<std::vector<std::string>>(error, true);
  std::vector<std::string> codes;
  const json::Json* data = api_reply::dataObject(response->data);
  if (data) {
    auto requests = data->find("requests");
    if (requests != data->end() && requests->is_array()) {
      for (const json::Json& item : *requests) {
        if (!item.is_object()) continue;
        auto code = item.find("code");
        if (code == item.end() || code->is_null()) continue;
        codes.push_back(code->is_string() ? code->get<std::string>() : code->dump());
      }
    }
  }
  co_return Result::data(std::move(codes));
}

}  // namespace

Future<DataOrFailure<std::vector<AccountSession>>> MyAPI::getAccountSessions() { return sessionsTask().future(); }

Future<DataOrFailure<>> MyAPI::revokeAccountSession(std::int64_t id) { return revokeOneTask(id).future(); }

Future<DataOrFailure<int>> MyAPI::revokeOtherAccountSessions() { return revokeOthersTask().future(); }

Future<DataOrFailure<std::vector<std::string>>> MyAPI::loginApprovalPending() {
  return pendingApprovalsTask().future();
}

}  // namespace korvel::app
