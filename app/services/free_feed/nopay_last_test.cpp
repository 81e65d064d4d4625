#include "app/services/free_feed/nopay_last_test.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using Result = std::optional<NopayLastTestAnswer>;

std::optional<json::Json> bodyOf(const json::Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  auto data = answer.find("data");
  if (data != answer.end() && data->is_object()) return *data;
  return answer;
}

toolkit::async::Task<Result> lastTestTask(NopayLastTestArgs args) {
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  if (!scope.token()) co_return Result{};

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    http::RequestOptionsPtr options = _accountOptions(scope);
    options->method = "GET";
    options->path = ApiEndpoint::current() + "/nopay/last-test";
    options->maxResponseBytes = kNopayLastTestReplyBytes;
    toolkit::async::Future<http::Response> sent = MyApiAccountClient::instance().send(std::move(options));
    response = co_await sent;
  } catch (...) {
    error = std::current_exception();
  }
  if (!scope.isCurrent()) co_return Result{};
  if (error) {
    const http::HttpException* failure = http::asHttpException(error);
    if (failure == nullptr || !failure->statusCode()) {
      logCallFailure("nopay last test", failure != nullptr ? failure->what() : "failed");
      co_return Result{};
    }
    co_return NopayLastTestAnswer{.body = std::nullopt, .status = *failure->statusCode()};
  }
  co_return NopayLastTestAnswer{.body = bodyOf(response->data), .status = response->statusCode};
}

}  // namespace

toolkit::async::Task<std::optional<NopayLastTestAnswer>> nopayLastTest(NopayLastTestArgs args) {
  return lastTestTask(std::move(args));
}

}  // namespace korvel::app
