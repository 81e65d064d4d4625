#include "app/services/active_services/get_suspended_services.h"

#include <exception>
#include <string>
#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

toolkit::async::Task<std::optional<std::vector<SuspendedService>>> getSuspendedServices(GetSuspendedServicesArgs args) {
  using Result = std::optional<std::vector<SuspendedService>>;
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest callerTest = args.isCurrent;
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };
  if (!current()) co_return Result{};

  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/services/suspended";
  request.isCurrent = callerTest;

  std::optional<toolkit::http::Response> response;
  std::exception_ptr error;
  try {
    response = co_await toolkit::async::timeout(
        _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request)), kSuspendedServicesBound);
  } catch (...) {
    error = std::current_exception();
  }
  if (error || !current()) co_return Result{};

  const json::Json& body = response->data;
  if (response->statusCode != 200 || !body.is_object()) co_return Result{};
  auto status = body.find("status");
  auto data = body.find("data");
  if (status == body.end() || *status != "success" || data == body.end() || !data->is_array()) co_return Result{};
  co_return SuspendedService::listFromJson(*data);
}

}  // namespace korvel::app
