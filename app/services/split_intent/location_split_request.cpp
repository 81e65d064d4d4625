/*
 * Builds one account request from a suffix and options, sends it through the account client and
 * returns the body only when it carries the success status. Anything thrown on the way is held as
 * an exception pointer, mapped by raisedFor, logged and rethrown, so the log and the caller get
 * the same text. A reply that arrives without the success status skips that mapping and ends in a
 * fixed state error.
 */
#include "app/services/split_intent/location_split_request.h"

#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;

// A split configuration with its rules and presets; far below this.
constexpr std::size_t kSplitReplyBytes = 1024 * 1024;
constexpr const char* kName = "location split";

// What a failed request raises: its own texts for a refusal, a request without an answer and
// a failed refresh; every other error as it is.
std::exception_ptr raisedFor(const std::exception_ptr& error) {
  try {
    // An exception pointer can only be inspected by rethrowing it, so the catch clauses serve as a
    // switch on its type.
    std::rethrow_exception(error);
  } catch (const detail::AccountRefreshFailed& e) {
    const std::optional<std::string>& message = e.refreshMessage();
    return std::make_exception_ptr(toolkit::async::StateError(message && !message->empty() ? *message : kRoutingUnavailable));
  } catch (const http::HttpException& e) {
    const std::optional<http::Response>& answer = e.response();
    // A body without a usable message, such as the list ["busy"], gets the same fixed text as no
    // answer at all.
    std::string text = answer ? api_reply::message(answer->data).value_or(kRoutingUnavailable) : kRoutingUnavailable;
    // Without a status there is no refusal to describe, so callers that catch SplitRequestRejected
    // do not see this case.
    if (!e.statusCode()) return std::make_exception_ptr(toolkit::async::StateError(std::move(text)));
    std::optional<std::string> code = answer ? envelopeFailureCode(answer->data, FailureCodeFrom::errorCode) : std::nullopt;
    return std::make_exception_ptr(SplitRequestRejected(*e.statusCode(), std::move(code), std::move(text)));
  } catch (...) {
    return error;
  }
}

}  // namespace

toolkit::async::Task<json::Json> locationSplitRequest(std::string suffix, AccountRequestScope scope,
                                                       CurrencyTest isCurrent, LocationSplitOptions options) {
  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + "/split-tunneling" + suffix;
  request.method = options.method.value_or(options.body ? "PUT" : "GET");
  if (options.body) request.data = std::move(*options.body);
  request.headers = std::move(options.headers);
  request.receiveTimeout = kSplitReceiveTimeout;
  // Strict: a caller that gave no test is not current.
  request.isCurrent = [isCurrent] { return isCurrent && isCurrent(); };
  request.maxResponseBytes = kSplitReplyBytes;

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    toolkit::async::Task<http::Response> sending =
        _callerAccountRequest(&MyApiAccountClient::instance(), std::move(scope), std::move(request));
    response = co_await sending;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    std::exception_ptr raised = raisedFor(error);
    logCallFailure(kName, toolkit::async::messageOf(raised));
    std::rethrow_exception(raised);
  }
  // With no error the await has filled response, so the dereference holds.
  const json::Json& body = response->data;
  // The object test comes first: a list in a 2xx reply, or an object without a status, falls
  // through to the invalid-response error.
  if (body.is_object() && body.value("status", json::Json()) == "success") co_return body;
  logCallFailure(kName, kInvalidSplitResponse);
  throw toolkit::async::StateError(kInvalidSplitResponse);
}

}  // namespace korvel::app
