/*
 * Sends one free entry order and reads the reply into a result or a failure. The exit id must
 * first give a valid path; the reply then has to have arrived, be an object, and not claim a grant
 * under a status other than 200. A refusal by the server comes back as data, so a caller has to
 * look at isFree() even after success. Texts taken from a reply or a send failure pass through
 * redactedForLog before they are logged.
 */
#include "app/services/checkout/free_entry/free_entry_order.h"

#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr const char* kTag = "API";
constexpr std::size_t kEntryReplyBytes = 64 * 1024;

// Blank reads the same as absent, and isFree() leans on this: a "code" of spaces becomes none and
// does not turn an "ok" into a refusal.
std::optional<std::string> trimmedMember(const json::Json& body, std::string_view key) {
  const json::Json* value = json::presentMember(body, key);
  if (value == nullptr) return std::nullopt;
  std::string text(text::trimUnicodeSpace(json::valueText(*value)));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

EntryOrderResult EntryOrderResult::fromJson(const json::Json& body) {
  return {.status = trimmedMember(body, "status").value_or(""),
          .kind = trimmedMember(body, "kind"),
          .entryServiceId = trimmedMember(body, "entry_service_id"),
          .switchId = trimmedMember(body, "switch_id"),
          .state = trimmedMember(body, "state"),
          .code = trimmedMember(body, "code"),
          .message = trimmedMember(body, "message"),
          .reason = trimmedMember(body, "reason")};
}

toolkit::async::Task<DataOrFailure<EntryOrderResult>> orderFreeEntry(std::string exitServiceId, json::Json body) {
  using Result = DataOrFailure<EntryOrderResult>;
  // An id that gives no path ends the call here, before anything is sent.
  const std::optional<std::string> path = servicePath(exitServiceId, "/entry-free");
  if (!path) co_return Result::failure(MyAPI::tr("unexpected_error"));
  log::debug(kTag, "📝 [API] free entry order");
  // The account scope is captured while this argument is built, before the co_await, so it belongs
  // to the account that started the order. With acceptHttpStatus an error status such as 409
  // arrives as a response, and its body can be read below.
  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending =
      callerAccountSend({.name = "free entry order",
                         .path = *path,
                         .method = "POST",
                         .data = std::move(body),
                         .maxResponseBytes = kEntryReplyBytes,
                         .acceptHttpStatus = true,
                         .accountScope = captureAccountRequestScope(MyApiAccountClient::instance())});
  DataOrFailure<toolkit::http::Response> sent = co_await sending;
  if (!sent.isSuccess()) {
    log::debug(kTag, "💥 [API] free entry order: " + redactedForLog(sent.message().value_or("")));
    co_return Result::failure(sent.message().value_or(MyAPI::tr("unexpected_error")), sent.cause(), sent.code());
  }
  const toolkit::http::Response& response = *sent.data();
  if (!response.data.is_object()) {
    log::debug(kTag, "❌ [API] free entry order: status " + std::to_string(response.statusCode) + ", no object");
    co_return Result::failure(MyAPI::tr("unexpected_error"));
  }
  EntryOrderResult result = EntryOrderResult::fromJson(response.data);
  // A 500 with {"status": "ok"} contradicts itself and becomes a failure. With a "code" added it
  // is an error result and passes on as data.
  if (response.statusCode != 200 && !result.isError()) {
    log::debug(kTag, "❌ [API] free entry order: status " + std::to_string(response.statusCode) + " reads as granted");
    co_return Result::failure(MyAPI::tr("unexpected_error"));
  }
  // Has to stay ahead of the return, which moves the result away. A refusal logs its code, else
  // its reason, else "refused".
  log::debug(kTag, std::string(result.isFree() ? "✅ [API] free entry order: granted" : "❌ [API] free entry order: ") +
                       (result.isFree() ? "" : redactedForLog(result.code.value_or(result.reason.value_or("refused")))));
  co_return Result::data(std::move(result));
}

}  // namespace korvel::app
