/*
 * Sends the restore request for one service and turns every outcome into a DataOrFailure. Local
 * checks come first, then the scope is fixed, the request is awaited inside a try block, and the
 * result is sorted into exception, 2xx or refusal. Each failure after sending is logged with the
 * same text the caller receives.
 */
#include "app/services/checkout/cancel/service_restore.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<>> restoreCanceledService(RestoreCanceledServiceArgs args) {
  using Result = DataOrFailure<>;
  if (!MyAPI::hasAccessToken()) co_return Result::failure(MyAPI::tr("session_expired_sign_in_again"));
  // An id from outside that would change the address is refused before anything is sent.
  if (std::optional<std::string> refused = idArgumentRefusal(args.serviceId, "service_id")) {
    co_return Result::failure(std::move(*refused));
  }
  // Fixed before the request is built, so the request is bound to the account that was current
  // when the call started.
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());

  AccountCallerRequest request;
  request.method = "POST";
  request.path = ApiEndpoint::current() + *servicePath(args.serviceId, "/restore");
  request.headers.set("Accept", "application/json");
  // Lets a non-2xx status come back as a response, so the message in its body can be read below.
  request.acceptHttpStatus = true;
  request.isCurrent = args.isCurrent;

  log::debug("API", "📝 [API] restore service");
  std::optional<toolkit::http::Response> response;
  std::exception_ptr error;
  try {
    toolkit::async::Task<toolkit::http::Response> sending =
        _callerAccountRequest(&MyApiAccountClient::instance(), scope, std::move(request));
    response = co_await sending;
  } catch (...) {
    error = std::current_exception();
  }
  // The response is set only when nothing was thrown, so this branch must return before it is
  // dereferenced. The failure keeps the exception along with its text.
  if (error) {
    std::string text = MyAPI::formatErrorForUser(error);
    logCallFailure("restore service", text);
    co_return Result::failure(std::move(text), error);
  }
  if (response->statusCode >= 200 && response->statusCode <= 299) {
    log::debug("API", "✅ [API] restore service");
    co_return Result();
  }
  std::optional<std::string> message = json::textMember(response->data, "message");
  // A blank message counts as missing, so the user never gets an empty error.
  std::string text = message && !text::isBlank(*message) ? *message : MyAPI::tr("unexpected_error");
  logCallFailure("restore service", text);
  co_return Result::failure(std::move(text));
}

}  // namespace korvel::app
