/*
 * Sends one payment request for an existing order and turns each way it can end into a payment URL
 * or a failure with a text. One combined currency test guards the start, travels with the call and
 * is asked again after the reply, so a result for a caller that has moved on is replaced by the
 * superseded failure. Errors of the send pass through payError; a success reply is still searched
 * for a usable URL.
 */
#include "app/services/checkout/pending/pay_pending_order.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request.h"
#include "app/services/checkout/slots/shared_vpn_failure.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using Result = DataOrFailure<std::string>;

constexpr const char* kTag = "CHECKOUT";

// A caller that is no longer current drops this without showing it: nothing is recorded.
Result superseded() { return Result::expected(MyAPI::tr("promo_account_changed"), "account_superseded"); }

// Rethrows the error to sort it by type. A 404 is decided by its status before the body is looked
// at; other HTTP errors are searched for a shared-VPN refusal. Whatever remains, such as a dropped
// connection, falls through to the general text without a code.
std::optional<CallFailure> payError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const http::HttpException& e) {
    if (e.statusCode() == 404) return CallFailure{.message = MyAPI::tr("pay_order_gone")};
    if (const std::optional<http::Response>& answer = e.response()) {
      if (std::optional<SharedVpnFailure> shared = sharedVpnFailure(answer->data)) {
        return CallFailure{.message = std::move(shared->message), .code = std::move(shared->code)};
      }
    }
  } catch (...) {
  }
  return CallFailure{.message = MyAPI::tr("unexpected_error")};
}

}  // namespace

toolkit::async::Task<DataOrFailure<std::string>> payPendingOrder(PayPendingOrderArgs args) {
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  // Without a passed revision this equals the scope's own, so the comparison below can fail only
  // for a caller that passed one.
  const int revision = args.accountRevision.value_or(scope.expectedAccountRevision());
  const CurrencyTest callerTest = args.isCurrent;
  // Captures copies, so the test does not depend on args. An empty caller test counts as
  // agreement.
  const CurrencyTest current = [scope, revision, callerTest] {
    return scope.isCurrent() && scope.expectedAccountRevision() == revision && (!callerTest || callerTest());
  };
  if (!current()) co_return superseded();
  // An id that gives no path segment ends here with a message, before anything is sent.
  const std::optional<std::string> segment = idPathSegment(args.orderId);
  if (!segment) co_return Result::expected(invalidIdMessage("order_id"));

  log::debug(kTag, "📝 [API] pay pending order " + *segment + " with " + args.paymentMethod);
  ServiceCall call{.name = "pay pending order",
                   .path = "/orders/" + *segment + "/pay",
                   .method = "POST",
                   .data = json::Json{{"payment_method", args.paymentMethod}},
                   .accountScope = scope,
                   .isCurrent = current,
                   .mapError = payError};
  toolkit::async::Task<DataOrFailure<http::Response>> sending = callerAccountSend(std::move(call));
  const DataOrFailure<http::Response> sent = co_await sending;
  // The account may have changed while the request was suspended, so even a successful URL is
  // dropped then.
  if (!current()) co_return superseded();
  if (!sent.isSuccess()) {
    // The call can report this by itself; answering through superseded() gives the caller the same
    // text either way.
    if (sent.code() == "account_superseded") co_return superseded();
    log::debug(kTag, "❌ [API] pay pending order: " + sent.code().value_or("refused"));
    co_return sent.failureAs<std::string>();
  }
  const http::Response& response = *sent.data();
  if (const json::Json* data = successData(response, EnvelopeData::object)) {
    std::optional<std::string> url = json::textMember(*data, "payment_url");
    if (url && !url->empty()) {
      log::debug(kTag, "✅ [API] pay pending order " + *segment);
      co_return Result::data(std::move(*url));
    }
  }
  log::debug(kTag, "❌ [API] pay pending order: the answer holds no payment page");
  // A success reply with an empty URL also lands here: with the message "Try later" the caller
  // gets a failure reading "Try later".
  co_return Result::failure(api_reply::message(response.data).value_or(MyAPI::tr("unexpected_error")));
}

}  // namespace korvel::app
