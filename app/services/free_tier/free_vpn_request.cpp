#include "app/services/free_tier/free_vpn_request.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "lib/text/trim.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using Result = DataOrFailure<json::Json>;

constexpr const char* kSuperseded = "account_superseded";
constexpr std::array<std::string_view, 7> kActions{"capabilities", "locations", "status", "session",
                                                   "refresh",      "challenge", "config"};

// A refusal: its FreeVpnError as details, its reason as the code, the client's error as
// the cause.
// The user text of a refusal: a listed reason's own text, else the backend's trimmed
// message, else the text of "free_error_free_unavailable".
std::string userText(const FreeVpnError& error) {
  if (FreeVpnError::isListedReason(error.reason)) {
    return MyAPI::tr(error.reason == "linux_daemon_not_running" ? error.reason : "free_error_" + error.reason);
  }
  const std::string_view trimmed = text::trim(error.message);
  if (!trimmed.empty()) return std::string(trimmed);
  return MyAPI::tr(FreeVpnError::kUnavailableKey);
}

Result refusal(FreeVpnError error, std::exception_ptr cause, std::optional<std::string> code = std::nullopt,
               std::optional<std::string> text = std::nullopt) {
  std::string message = text ? std::move(*text) : userText(error);
  std::optional<std::string> failureCode = code ? std::move(code) : std::optional<std::string>(error.reason);
  return Result::failure(std::move(message), std::move(cause), std::move(failureCode), std::move(error));
}

FreeVpnError unavailable() {
  return FreeVpnError{.reason = "free_unavailable", .message = "", .retryAfterSeconds = {}};
}

bool allowed(std::string_view action) { return std::find(kActions.begin(), kActions.end(), action) != kActions.end(); }

}  // namespace

std::optional<FreeVpnError> freeErrorOfBody(const json::Json& body) { return FreeVpnError::fromBody(body); }

FreeVpnError freeErrorOf(const detail::FailureParts& failure) {
  if (const auto* carried = std::any_cast<FreeVpnError>(&failure.details())) return *carried;
  FreeVpnError error;
  error.reason = failure.code().value_or("");
  if (error.reason.empty()) error.reason = "free_unavailable";
  error.message = failure.message().value_or("");
  return error;
}

}  // namespace korvel::app

namespace korvel::app {

toolkit::async::Task<DataOrFailure<json::Json>> freeVpnRequest(std::string action, AccountRequestScope scope,
                                                               CurrencyTest isCurrent, FreeVpnRequestArgs args) {
  if (!allowed(action)) {
    co_return Result::expected("free_invalid_action", "free_invalid_action",
                               FreeVpnError{.reason = "free_invalid_action", .message = "", .retryAfterSeconds = {}});
  }
  auto current = [scope, isCurrent] { return scope.isCurrent() && (!isCurrent || isCurrent()); };
  if (!current()) co_return Result::expected(kSuperseded);

  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/free-vpn/" + action;
  request.method = args.method.value_or(args.body ? "POST" : "GET");
  request.queryParameters = std::move(args.query);
  if (args.body) request.data = std::move(*args.body);
  request.headers.set("Accept-Language", MyAPI::languageCode());
  request.headers.set("X-Korvel-Capabilities", "draxo_extra_port");
  if (std::optional<std::string> port = MyAPI::draxoPortOverride("free"))
    request.headers.set("X-Korvel-Draxo-Port", *port);
  request.receiveTimeout = kFreeVpnReceiveTimeout;
  request.isCurrent = isCurrent;

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    response = co_await _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
  } catch (...) {
    error = std::current_exception();
  }
  if (!current()) co_return Result::expected(kSuperseded);
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const http::HttpException& failure) {
      if (!failure.response()) {
        co_return refusal(FreeVpnError{.reason = "free_network", .message = "", .retryAfterSeconds = {}}, error,
                          std::nullopt, MyAPI::formatErrorForUser(failure));
      }
      co_return refusal(freeErrorOfBody(failure.response()->data).value_or(unavailable()), error);
    } catch (...) {
      co_return Result::failure(MyAPI::formatErrorForUser(error), error);
    }
  }
  const json::Json& body = response->data;
  const bool success = body.is_object() && body.value("status", json::Json()) == "success";
  if (success) {
    auto data = body.find("data");
    if (data != body.end() && data->is_object()) co_return Result::data(*data);
    if (action == "config" && (data == body.end() || data->is_null())) co_return Result::data(json::Json::object());
  }
  co_return refusal(freeErrorOfBody(body).value_or(unavailable()), nullptr);
}

}  // namespace korvel::app
