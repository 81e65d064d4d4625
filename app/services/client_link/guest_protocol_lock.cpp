/*
 * Posts one flag for one service and answers with that same flag on success. The id is checked
 * first and the sign-in second, so a call refused by either check builds no request. Failures of
 * the send keep their own text, while the status of an answer is judged here.
 */
#include "app/services/client_link/guest_protocol_lock.h"

#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

constexpr const char* kCall = "guest protocol lock";
constexpr std::size_t kLockReplyBytes = 64 * 1024;

}  // namespace

Task<DataOrFailure<bool>> setGuestProtocolLock(SetGuestProtocolLockArgs args) {
  using Result = DataOrFailure<bool>;
  if (std::optional<std::string> refused = idArgumentRefusal(args.serviceId, "service_id")) {
    co_return Result::failure(*refused);
  }
  if (!MyAPI::hasAccessToken()) {
    logCallFailure(kCall, "signed out");
    co_return Result::failure(MyAPI::tr("session_expired_sign_in_again"));
  }
  // The path is dereferenced unchecked, which relies on the id check above having passed.
  ServiceCall call{.name = kCall, .path = *servicePath(args.serviceId, "/guest-protocol-lock"), .method = "POST"};
  call.data = json::Json{{"locked", args.locked}};
  call.headers.set("Accept", "application/json");
  call.maxResponseBytes = kLockReplyBytes;
  // Lets an answer outside 2xx come back as a response, so the range test below can see it: 204
  // passes there, 304 fails.
  call.acceptHttpStatus = true;
  call.accountScope = std::move(args.accountScope);
  Task<DataOrFailure<http::Response>> sending = callerAccountSend(std::move(call));
  const DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<bool>();
  const int status = sent.data()->statusCode;
  if (status < 200 || status > 299) {
    logCallFailure(kCall, "HTTP " + std::to_string(status));
    co_return Result::failure(MyAPI::tr("unexpected_error"));
  }
  co_return Result::data(args.locked);
}

}  // namespace korvel::app
