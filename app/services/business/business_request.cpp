/*
 * Sends one company API call for the signed-in account and turns its outcome into a JSON object or
 * an exception that BusinessErrors can sort. requestTask captures the account scope before sending
 * and checks it again before it looks at the outcome, so neither a reply nor an error of a
 * previous account reaches the caller. Refusals become a BusinessRequestException with the status,
 * while a 404 and a failure without any answer pass through as the transport's HttpException.
 */
#include "app/services/business/business_request.h"

#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "lib/crypto/uuid.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kSignInRequired = "Sign in required";
constexpr const char* kUnavailable = "Business API unavailable";
constexpr const char* kAccountChanged = "Account changed";
constexpr const char* kNotOnThisServer = "Corporate API is not available on this server";

// The "detail" text of a refusing answer, else the fixed text.
std::string refusalText(const http::Response& response) {
  const json::Json& body = response.data;
  if (body.is_object()) {
    const auto it = body.find("detail");
    // An empty or non-text "detail" would leave nothing to show, so the fixed text takes its
    // place.
    if (it != body.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
      return it->get<std::string>();
    }
  }
  return kNotOnThisServer;
}

toolkit::async::Task<json::Json> requestTask(std::string path, BusinessRequestArgs args) {
  if (!MyAPI::accessToken) throw BusinessRequestException(kSignInRequired);
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());

  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/business/v1" + path;
  request.method = args.method;
  request.maxResponseBytes = kBusinessReplyMaxBytes;
  if (args.data) request.data = *args.data;
  if (args.method != "GET") request.headers.set("Idempotency-Key", crypto::uuidV4());

  std::optional<http::Response> response;
  // Kept rather than handled in the catch, so that the account check below comes first for a
  // success and a failure alike.
  std::exception_ptr failure;
  try {
    const toolkit::async::Future<http::Response> sent =
        _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request)).future();
    response = co_await sent;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!scope.isCurrent()) throw BusinessRequestException(kAccountChanged);
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const AccountRequestSuperseded&) {
      throw BusinessRequestException(kAccountChanged);
    } catch (const detail::AccountRefreshFailed&) {
      // Given as 401 so that httpStatusOf still finds a status.
      throw BusinessRequestException(kNotOnThisServer, 401);
    } catch (const http::HttpException& error) {
      const std::optional<http::Response>& answer = error.response();
      if (!answer) throw;  // no answer: the transport's failure as it is
      // Stays an HttpException, since isUnsupported looks for the 404 on that type; as a format
      // error it would count as a refusal.
      if (answer->statusCode == 404) throw;
      throw BusinessRequestException(refusalText(*answer), answer->statusCode);
    }
  }
  // A 204 has no body and would fail the object check below.
  if (response->statusCode == 204) co_return json::Json::object();
  if (!response->data.is_object()) throw BusinessRequestException(kUnavailable, response->statusCode);
  co_return std::move(response->data);
}

}  // namespace

// Not itself a coroutine: g++ 12 mishandles a coroutine parameter built from a default argument.
toolkit::async::Task<json::Json> businessRequest(std::string path, BusinessRequestArgs args) {
  return requestTask(std::move(path), std::move(args));
}

}  // namespace korvel::app
