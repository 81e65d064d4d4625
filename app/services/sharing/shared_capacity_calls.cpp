/*
 * Runs the capacity calls through one helper, exchange, which catches what the request throws and
 * returns the answer, the error and whether the account is still current in one record. Each
 * public call then reduces that record to its own result: an optional, a DataOrFailure or a bool.
 * The two calls for a single request check its id first and send nothing when it cannot stand in a
 * path.
 */
#include "app/services/sharing/shared_capacity_calls.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "lib/json/members.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

// After exchange either the response or the error is set. Both can belong to an account that is no
// longer current, so test current before using either.
struct Exchange {
  std::optional<http::Response> response;
  std::exception_ptr error;
  bool current = true;
};

// One account request without the refresh-and-repeat; whatever happens is handed back.
toolkit::async::Task<Exchange> exchange(std::string name, std::string path, std::string method,
                                        std::vector<std::pair<std::string, std::string>> query,
                                        std::optional<AccountRequestScope> callerScope, CurrencyTest callerTest) {
  MyApiAccountClient& client = MyApiAccountClient::instance();
  // Fixed before the request is sent, so that a change of account during the wait shows up in the
  // check afterwards.
  const AccountRequestScope scope = callerScope ? *callerScope : captureAccountRequestScope(client);
  // Both tests must hold; a caller that gave no test of its own is judged by the scope alone.
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };

  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + path;
  request.method = std::move(method);
  request.queryParameters = std::move(query);
  request.retryAuth = false;
  request.isCurrent = callerTest;
  request.maxResponseBytes = kSharedCapacityReplyBytes;

  Exchange result;
  try {
    toolkit::async::Task<http::Response> sending = _callerAccountRequest(&client, scope, std::move(request));
    result.response = co_await sending;
  } catch (...) {
    result.error = std::current_exception();
  }
  // Evaluated after the wait, because the account may have changed while the request was under
  // way. An answer that did arrive is then still marked as not current.
  result.current = current();
  // Tested first, so an error of a superseded request is logged only as "superseded".
  if (!result.current) logCallFailure(name, "superseded");
  else if (result.error) logCallFailure(name, MyAPI::formatErrorForUser(result.error));
  co_return result;
}

// The pointer refers into the given Exchange, so the caller must keep that object alive while
// reading; the callers here hold it in a local.
const json::Json* dataOf(const Exchange& done) {
  if (!done.current || done.error || !done.response) return nullptr;
  return json::objectMember(done.response->data, "data");
}

std::optional<std::string> requestPath(std::int64_t requestId) {
  const std::optional<std::string> id = idPathSegment(std::to_string(requestId));
  if (!id) return std::nullopt;
  return "/shared-vpn/capacity-requests/" + *id;
}

}  // namespace

toolkit::async::Task<std::optional<SharedCapacity>> sharedCapacity(SharedCapacityArgs args) {
  toolkit::async::Task<Exchange> sending = exchange("shared capacity", "/shared-vpn/capacity", "GET",
                                                    {{"pricing_id", args.pricingId}}, args.accountScope, args.isCurrent);
  const Exchange done = co_await sending;
  const json::Json* data = dataOf(done);
  // A poller cannot tell the causes apart here: an error, a superseded account and an answer
  // without a "data" object all end as none.
  if (data == nullptr) co_return std::nullopt;
  co_return SharedCapacity::fromJson(*data);
}

toolkit::async::Task<DataOrFailure<SharedCapacityRequest>> sharedCapacityRequest(SharedCapacityRequestArgs args) {
  using Result = DataOrFailure<SharedCapacityRequest>;
  const std::optional<std::string> path = requestPath(args.requestId);
  if (!path) co_return Result::expected(invalidIdMessage("request_id"));
  toolkit::async::Task<Exchange> sending =
      exchange("shared capacity request", *path, "GET", {}, args.accountScope, args.isCurrent);
  const Exchange done = co_await sending;
  if (const json::Json* data = dataOf(done)) co_return Result::data(SharedCapacityRequest::fromJson(*data));
  // Reached when an answer did arrive but had no "data" object. From here on there is an error, a
  // superseded account or both.
  if (done.current && !done.error) co_return Result::expected(MyAPI::tr("unexpected_error"));
  // The error is looked at only while the account is current, so a 404 that arrives after a switch
  // does not carry the "gone" code and is not taken for a vanished request.
  const http::HttpException* http = done.current ? http::asHttpException(done.error) : nullptr;
  if (http != nullptr && http->statusCode() == 404) co_return Result::expected(MyAPI::tr("unexpected_error"), kCapacityRequestGone);
  co_return Result::expected(MyAPI::tr("unexpected_error"));
}

toolkit::async::Task<bool> cancelSharedCapacityRequest(SharedCapacityRequestArgs args) {
  const std::optional<std::string> path = requestPath(args.requestId);
  if (!path) co_return false;
  toolkit::async::Task<Exchange> sending =
      exchange("shared capacity cancel", *path, "DELETE", {}, args.accountScope, args.isCurrent);
  const Exchange done = co_await sending;
  // The body is not read: an answer without a "data" object still counts as accepted.
  co_return done.current && !done.error && done.response.has_value();
}

}  // namespace korvel::app
