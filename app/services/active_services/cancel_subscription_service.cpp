#include "app/services/active_services/cancel_subscription_service.h"

#include <exception>
#include <utility>

#include "app/services/api/account_call_failure.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/checkout/cancel/cancel_reason_body.h"
#include "app/services/checkout/cancel/cancel_service_error_text.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace {

constexpr const char* kSuperseded = "account_superseded";

std::optional<std::string> textMember(const json::Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(key);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

toolkit::async::Task<DataOrFailure<std::string>> cancelSubscriptionService(CancelSubscriptionServiceArgs args) {
  using Result = DataOrFailure<std::string>;
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest callerTest = args.isCurrent;
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };
  if (!current()) co_return Result::expected(MyAPI::tr("promo_account_changed"), kSuperseded);

  AccountCallerRequest request;
  request.method = "POST";
  request.path = ApiEndpoint::current() + "/services/" + std::to_string(args.serviceId) +
                 (args.pendingOrder ? "/delete-pending" : "/cancel");
  request.acceptHttpStatus = true;
  if (std::optional<json::Json> body = cancelReasonBody(args.reason, args.comment)) request.data = std::move(*body);
  request.isCurrent = callerTest;

  std::optional<toolkit::http::Response> response;
  std::exception_ptr error;
  try {
    response = co_await toolkit::async::timeout(
        _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request)), kCancelServiceBound);
  } catch (...) {
    error = std::current_exception();
  }
  if (!current()) co_return Result::expected(MyAPI::tr("promo_account_changed"), kSuperseded);
  if (error) co_return accountCallFailure<std::string>(error, true);

  const json::Json& answer = response->data;
  if (response->statusCode == 200) co_return Result::data(textMember(answer, "message").value_or(""));
  const std::optional<std::string> code = textMember(answer, "error_code");
  if (std::optional<std::string> known = cancelServiceErrorText(code)) co_return Result::failure(*known, nullptr, code);
  co_return Result::failure(textMember(answer, "message").value_or("Unexpected response"), nullptr, code);
}

}  // namespace korvel::app
