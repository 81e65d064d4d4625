#include "app/services/active_services/get_active_services.h"

#include <exception>
#include <string>
#include <utility>

#include "app/services/api/account_call_failure.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/caches/service_configuration_cache.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using Result = DataOrFailure<ActiveServiceList>;

constexpr const char* kSuperseded = "account_superseded";

bool& summaryPartialSlot() {
  static bool partial = false;
  return partial;
}

bool isPartialSummary(const json::Json& body) {
  auto flag = body.find("summary_partial");
  return flag != body.end() && flag->is_boolean() && flag->get<bool>();
}

std::string answerMessage(const json::Json& body) {
  if (body.is_object()) {
    auto it = body.find("message");
    if (it != body.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  }
  return MyAPI::tr("unexpected_error");
}

}  // namespace

std::optional<ActiveServiceList> activeServicesFromBody(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  auto data = body.find("data");
  if (data == body.end()) return std::nullopt;
  const json::Json* list = nullptr;
  if (data->is_array()) {
    list = &*data;
  } else if (data->is_object()) {
    auto services = data->find("services");
    if (services != data->end() && services->is_array()) list = &*services;
  }
  if (list == nullptr) return std::nullopt;
  ActiveServiceList out;
  for (const json::Json& entry : *list) {
    try {
      out.push_back(ActiveService::fromJson(entry));
    } catch (const ActiveServiceFormatException&) {
    }
  }
  return out;
}

bool lastServicesSummaryPartial() { return summaryPartialSlot(); }

toolkit::async::Task<DataOrFailure<ActiveServiceList>> getActiveServices(GetActiveServicesArgs args) {
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest callerTest = args.isCurrent;
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };
  if (!current()) co_return Result::failure(kSuperseded, nullptr, kSuperseded);

  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/services/active";
  request.queryParameters = {{"view", "summary"}};
  if (args.includeFree) request.headers.set("X-Free-VPN-Capabilities", "1");
  request.isCurrent = callerTest;

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    response = co_await toolkit::async::timeout(
        _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request)), kActiveServicesBound);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (!current()) co_return Result::failure(kSuperseded, error, kSuperseded);
    co_return accountCallFailure<ActiveServiceList>(error);
  }
  if (!current()) co_return Result::failure(kSuperseded, nullptr, kSuperseded);

  const json::Json& body = response->data;
  const bool success = response->statusCode == 200 && body.is_object() && body.contains("status") &&
                       body["status"] == "success";
  std::optional<ActiveServiceList> services = success ? activeServicesFromBody(body) : std::nullopt;
  if (!services) co_return Result::failure(answerMessage(body));
  const bool partial = isPartialSummary(body);
  summaryPartialSlot() = partial;

  if (args.includeFree && !partial) {
    co_await ServiceConfigurationCache::instance().reconcile(MyAPI::_accessTokenOwner(MyAPI::accessToken), *services,
                                                            current);
  }
  co_return Result::data(std::move(*services));
}

}  // namespace korvel::app
