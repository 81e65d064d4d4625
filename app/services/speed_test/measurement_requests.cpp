/*
 * Fetches the signed-in account's measurement requests and turns every failure of the call into an
 * empty answer. The account scope is settled before the request goes out, guards it on the way,
 * and is tested again when the answer arrives.
 */
#include "app/services/speed_test/measurement_requests.h"

#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

constexpr time::Duration kMeasurementTimeout = std::chrono::seconds(10);

}  // namespace

Task<std::optional<json::Json>> getMeasurementRequests(GetMeasurementRequestsArgs args) {
  if (!MyAPI::accessToken) co_return std::nullopt;
  // Captured before the wait when the caller gives none, so the answer is tied to the account that
  // asked.
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest callerTest = args.isCurrent;
  try {
    http::RequestOptionsPtr options = _accountOptions(
        scope, {.isCurrent = callerTest, .receiveTimeout = kMeasurementTimeout, .sendTimeout = kMeasurementTimeout});
    options->method = "GET";
    options->path = ApiEndpoint::current() + "/measurement-requests";
    options->maxResponseBytes = kMeasurementRequestsBytes;
    toolkit::async::Future<http::Response> sent = MyAPI::_http().fetch(options);
    http::Response response = co_await sent;
    // The account or the caller's interest may have changed during the wait, and such an answer
    // must be dropped. A missing caller test counts as passed.
    if (!scope.isCurrent() || (callerTest && !callerTest())) co_return std::nullopt;
    co_return std::move(response.data);
  } catch (...) {
  }
  co_return std::nullopt;
}

}  // namespace korvel::app
