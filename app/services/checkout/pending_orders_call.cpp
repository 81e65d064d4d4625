/*
 * Fetches the unpaid orders through the shared account-send frame and turns the answer into
 * PendingOrder values. The account scope is captured before the request goes out, and the
 * coroutine resumes with either a send failure or a response. One exact success shape leads to the
 * parsed list; other answers are handed to the envelope reader for their failure.
 */
#include "app/services/checkout/pending_orders_call.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "lib/json/members.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<std::vector<PendingOrder>>> getPendingOrders(GetPendingOrdersArgs args) {
  using Result = DataOrFailure<std::vector<PendingOrder>>;
  ServiceCall call{.name = "pending orders",
                   .path = "/orders/pending",
                   .retryAuth = args.retryAuth,
                   .accountScope = captureAccountRequestScope(MyApiAccountClient::instance(), args.expectedAccountRevision),
                   // An error of the send reads as the client's user text of it.
                   .mapError = [](const std::exception_ptr& error) -> std::optional<CallFailure> {
                     return CallFailure{.message = MyAPI::formatErrorForUser(error)};
                   }};
  // An empty language counts as none, so the query does not carry a blank "lang".
  if (args.lang && !args.lang->empty()) call.queryParameters.emplace_back("lang", *args.lang);
  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending = callerAccountSend(std::move(call));
  const DataOrFailure<toolkit::http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<std::vector<PendingOrder>>();
  const toolkit::http::Response& response = *sent.data();
  const json::Json& body = response.data;
  // All three conditions are needed: a 200 whose "status" is something other than "success" is
  // still treated as a refusal below.
  if (response.statusCode == 200 && body.is_object() && json::textMember(body, "status") == "success") {
    // A success whose "data" is no list (or is missing) holds no orders.
    std::vector<PendingOrder> orders;
    if (const json::Json* data = json::presentMember(body, "data"); data != nullptr && data->is_array()) {
      for (const json::Json& entry : *data) {
        // fromJson gives none for an element that is not an object; such an element is skipped and
        // the others keep the order they were sent in.
        if (std::optional<PendingOrder> order = PendingOrder::fromJson(entry)) orders.push_back(std::move(*order));
      }
    }
    co_return Result::data(std::move(orders));
  }
  // Not a success: the envelope's failure (the body's "message", else "unexpected_error").
  const DataOrFailure<json::Json> refused = readServiceEnvelope(response, {.expect = EnvelopeData::list});
  if (refused.message()) logCallFailure("pending orders", *refused.message());
  co_return refused.failureAs<std::vector<PendingOrder>>();
}

}  // namespace korvel::app
