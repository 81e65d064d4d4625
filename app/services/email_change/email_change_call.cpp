// MyAPI::emailChangeCall: the one transport of every e-mail change call.

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/token_refresh/token_refresh.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

using Reply = std::pair<json::Json, std::optional<int>>;

// Replies of the e-mail change calls are small records.
constexpr std::size_t kEmailChangeReplyBytes = 64 * 1024;

// 401 answers that name the reason: a refresh would not change them.
bool refreshWouldNotHelp(const json::Json& body) {
  if (!body.is_object()) return false;
  auto code = body.find("error_code");
  if (code == body.end() || !code->is_string()) return false;
  const std::string& c = code->get_ref<const std::string&>();
  return c == "session_confirmation_required" || c == "invalid_password" || c == "provider_reauth_required" ||
         c == "invalid_code";
}

Reply sessionUnconfirmed() { return {json::Json{{"error_code", "session_confirmation_required"}}, 401}; }

Task<Reply> attemptTask(std::string method, std::string path, std::optional<json::Json> data) {
  if (!MyAPI::accessToken) co_return sessionUnconfirmed();
  ServiceCall call;
  call.name = "email change";
  call.path = "/account/email-change" + path;
  call.method = std::move(method);
  if (data) call.data = std::move(*data);
  call.acceptHttpStatus = true;
  call.retryAuth = false;
  call.maxResponseBytes = kEmailChangeReplyBytes;
  call.accountScope = captureAccountRequestScope(MyApiAccountClient::instance());
  Task<DataOrFailure<http::Response>> sending = callerAccountSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;
  if (sent.isSuccess()) co_return Reply{sent.data()->data, sent.data()->statusCode};
  // An HTTP error that carries a reply is that reply; no reply at all, a superseded scope
  // and any other error are "no reply".
  if (sent.cause()) {
    try {
      std::rethrow_exception(sent.cause());
    } catch (const http::HttpException& e) {
      if (e.response()) co_return Reply{e.response()->data, e.response()->statusCode};
    } catch (...) {
    }
  }
  co_return Reply{json::Json(), std::nullopt};
}

Task<Reply> callTask(std::string method, std::string path, std::optional<json::Json> data) {
  try {
    Future<void> fresh = TokenRefresh::ensureFreshToken();
    co_await fresh;
  } catch (...) {
    // A failed freshness check leaves the attempt to find out.
  }
  Task<Reply> first = attemptTask(method, path, data);
  Reply reply = co_await first;
  if (reply.second != 401 || refreshWouldNotHelp(reply.first)) co_return reply;
  Future<DataOrFailure<>> refreshing = MyApiAccountClient::instance().refreshToken({});
  DataOrFailure<> refreshed = co_await refreshing;
  if (!refreshed.isSuccess()) co_return sessionUnconfirmed();
  Task<Reply> again = attemptTask(std::move(method), std::move(path), std::move(data));
  co_return co_await again;
}

}  // namespace

Future<std::pair<json::Json, std::optional<int>>> MyAPI::emailChangeCall(std::string method, std::string path,
                                                                          std::optional<json::Json> data) {
  return callTask(std::move(method), std::move(path), std::move(data)).future();
}

}  // namespace korvel::app
