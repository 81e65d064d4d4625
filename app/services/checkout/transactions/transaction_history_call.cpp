/*
 * Fetches the payment history and narrows the answer step by step: transport failure, status
 * outside 2xx, a body that does not report success, then the items. Each step that fails returns
 * at once with a text for the user, and the list is handed over only when every item was read.
 */
#include "app/services/checkout/transactions/transaction_history_call.h"

#include <exception>
#include <string>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kTag = "API";
constexpr const char* kName = "transaction history";

using Result = DataOrFailure<std::vector<Transaction>>;

// Logs before the message is moved into the result. The failure carries the answer as an
// HttpException too, so a caller can still get at the status behind the text.
Result refused(std::string message, const http::Response& answer) {
  logCallFailure(kName, std::to_string(answer.statusCode) + " " + message);
  return Result::failure(std::move(message), std::make_exception_ptr(http::HttpException::badStatus(answer)));
}

}  // namespace

toolkit::async::Task<DataOrFailure<std::vector<Transaction>>> getTransactionHistory() {
  log::debug(kTag, std::string("📝 [API] ") + kName);
  // Every status comes back as an answer; the bearer form has already refreshed the token
  // and tried once more after a first 401.
  toolkit::async::Task<DataOrFailure<http::Response>> sending =
      bearerSend({.name = kName, .path = "/transactions/history", .acceptHttpStatus = true});
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<std::vector<Transaction>>();
  // Refers into sent, which stays alive in the coroutine until it returns.
  const http::Response& answer = *sent.data();
  if (answer.statusCode < 200 || answer.statusCode > 299) co_return refused(MyAPI::_getErrorMessage(answer.statusCode), answer);

  const json::Json& body = answer.data;
  const json::Json* data = json::presentMember(body, "data");
  // Other 2xx answers pass the range check above and end here: a 204, for example, is refused even
  // though its status is no error.
  if (answer.statusCode != 200 || !json::isText(json::presentMember(body, "status"), "success") || data == nullptr ||
      !data->is_array()) {
    std::string message = MyAPI::tr("unexpected_error");
    if (const json::Json* text = json::presentMember(body, "message")) message = json::valueText(*text);
    co_return refused(std::move(message), answer);
  }
  // Filled locally, so an exception on a later item discards the ones already read.
  std::vector<Transaction> history;
  try {
    for (const json::Json& item : *data) history.push_back(Transaction::fromJson(item));
  } catch (const TransactionFormatError& error) {
    logCallFailure(kName, error.what());
    co_return Result::failure(error.what(), std::current_exception());
  }
  log::debug(kTag, std::string("✅ [API] ") + kName + ": " + std::to_string(history.size()));
  co_return Result::data(std::move(history));
}

}  // namespace korvel::app
