/*
 * Sends the two bearer requests that add an outside server to the signed-in account and remove it
 * again. Both coroutines check their argument, capture the account scope, let accountReady refresh
 * the token, send through bearerSend, and test the scope once more before they look at the reply.
 * The scope has to be taken before the first wait: both later tests compare against it, so a reply
 * that arrives after an account switch ends as a failure. The caller gets a translated text,
 * except for a refused service id, whose refusal text is passed on as it is.
 */
#include "app/services/outside_servers/external_server_calls.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/token_refresh/token_refresh.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

constexpr const char* kClaimCall = "external server claim";
constexpr const char* kDeleteCall = "external server delete";
constexpr int kOk = 200;

// The token refreshed when it is about to expire; true when the scope is still the signed-in
// account with a token to send.
Task<bool> accountReady(AccountRequestScope scope) {
  // The block covers the call as well as the wait, so whatever either throws is dropped and the
  // answer rests on the return line alone.
  try {
    toolkit::async::Future<void> refreshing = TokenRefresh::ensureFreshToken(scope.currencyTest());
    co_await refreshing;
  } catch (...) {
    // A stale scope is what the test below finds; a failed refresh leaves the old token.
  }
  // Tested after the wait, because the account may have changed or lost its token while the
  // refresh ran.
  co_return scope.isCurrent() && MyAPI::hasAccessToken();
}

// Both ends count: 200 and 299 pass, 199 and 300 do not. Only the claim uses this; the delete
// compares with kOk.
bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

}  // namespace

Task<DataOrFailure<ActiveServicePtr>> claimExternalServer(std::string bootstrapToken) {
  using Result = DataOrFailure<ActiveServicePtr>;
  // Counted in bytes: 4096 passes, 4097 is refused before the scope is captured. The log line
  // names the reason, not the token.
  if (bootstrapToken.size() > kMaxBootstrapTokenBytes) {
    logCallFailure(kClaimCall, "bootstrap token over its bound");
    co_return Result::failure(MyAPI::tr("external_server_unavailable"));
  }
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  Task<bool> preparing = accountReady(scope);
  if (!co_await preparing) {
    logCallFailure(kClaimCall, "no current account");
    co_return Result::failure(MyAPI::tr("unauthorized_please_try_again"));
  }

  ServiceCall call{.name = kClaimCall, .path = "/external-servers/claim", .method = "POST"};
  // The token is moved into the body, so bootstrapToken must not be read after this line.
  call.data = json::Json{{"bootstrap", std::move(bootstrapToken)}};
  call.receiveTimeout = kClaimReceiveTimeout;
  call.sendTimeout = kExternalServerSendTimeout;
  call.maxResponseBytes = kClaimReplyBytes;
  // Every status is read here: one fixed text for all of them, and no refresh after a 401.
  call.acceptHttpStatus = true;
  call.retryAuth = false;
  Task<DataOrFailure<http::Response>> sending = bearerSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;

  const std::string unavailable = MyAPI::tr("external_server_unavailable");
  // This comes before the result is looked at: even a claim that succeeded is reported as failed
  // once the account has changed, so its service is not handed to another account.
  if (!scope.isCurrent()) {
    logCallFailure(kClaimCall, "superseded");
    co_return Result::failure(unavailable, sent.cause());
  }
  if (!sent.isSuccess()) co_return Result::failure(unavailable, sent.cause());
  const http::Response& answer = *sent.data();
  // Bound as const, so looking up "data" cannot insert it; the object and contains tests must
  // therefore run before the lookup.
  const json::Json& body = answer.data;
  // Any 2xx answer with a "data" object is the new service; its "status" is not read.
  if (!isSuccessStatus(answer.statusCode) || !body.is_object() || !body.contains("data") || !body["data"].is_object()) {
    // A 404 and a 200 whose "data" is null both end here, with only the status logged.
    logCallFailure(kClaimCall, "HTTP " + std::to_string(answer.statusCode) + " without a service");
    co_return Result::failure(unavailable);
  }
  // A member that fromJson cannot read becomes a failure that keeps the exception as its cause.
  try {
    co_return Result::data(ActiveService::fromJson(body["data"]));
  } catch (...) {
    logCallFailure(kClaimCall, "unreadable service");
    co_return Result::failure(unavailable, std::current_exception());
  }
}

Task<DataOrFailure<bool>> deleteExternalServer(std::string serviceId) {
  using Result = DataOrFailure<bool>;
  if (std::optional<std::string> refused = idArgumentRefusal(serviceId, "service_id", IdSegment::encoded)) {
    co_return Result::failure(*refused);
  }
  // Dereferenced without a test because the refusal check above accepted the same id; both calls
  // must keep the same IdSegment mode.
  const std::string segment = *idPathSegment(serviceId, IdSegment::encoded);
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  Task<bool> preparing = accountReady(scope);
  if (!co_await preparing) {
    logCallFailure(kDeleteCall, "no current account");
    co_return Result::failure(MyAPI::tr("unauthorized_please_try_again"));
  }

  ServiceCall call{.name = kDeleteCall, .path = "/external-servers/" + segment, .method = "DELETE"};
  call.receiveTimeout = kDeleteReceiveTimeout;
  call.sendTimeout = kExternalServerSendTimeout;
  // Of this reply only the status is read, so 64 KiB is enough where the claim allows 4 MiB.
  call.maxResponseBytes = kDeleteReplyBytes;
  call.acceptHttpStatus = true;
  call.retryAuth = false;
  Task<DataOrFailure<http::Response>> sending = bearerSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;

  const std::string failed = MyAPI::tr("external_server_delete_failed");
  if (!scope.isCurrent()) {
    logCallFailure(kDeleteCall, "superseded");
    co_return Result::failure(failed, sent.cause());
  }
  if (!sent.isSuccess()) co_return Result::failure(failed, sent.cause());
  // Only 200 itself: a 204 or another 2xx is no confirmation that the server is gone.
  if (sent.data()->statusCode != kOk) {
    logCallFailure(kDeleteCall, "HTTP " + std::to_string(sent.data()->statusCode));
    co_return Result::failure(failed);
  }
  co_return Result::data(true);
}

}  // namespace korvel::app
