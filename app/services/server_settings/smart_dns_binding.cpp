/*
 * Sends the bind request and turns its answer into data or a worded failure. An HTTP error reaches
 * smartDnsRefusal through the call's error mapping, and an answer that is not a success reaches it
 * through mapSmartDnsError, so both follow the same rules for code and text. mapSmartDnsError also
 * records the failure.
 */
#include "app/services/server_settings/smart_dns_binding.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using Result = DataOrFailure<json::Json>;

// Names the call in the request's description and in the log, so both records match.
constexpr const char* kName = "smart dns bind";
constexpr std::size_t kReplyBytes = 64 * 1024;

// A member present and not null, as trimmed text.
std::optional<std::string> trimmedText(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  return std::string(text::trim(json::valueText(*value)));
}

// Gives the translation key of a code, or none. The match is exact in case; blanks around the code
// were already trimmed by the caller.
std::optional<std::string> knownCodeKey(const std::string& code) {
  if (code == "smartdns_not_public") return "smartdns_error_not_public";
  if (code == "smartdns_no_subscription") return "smartdns_error_no_subscription";
  if (code == "smartdns_no_client_addr") return "smartdns_error_no_client_addr";
  return std::nullopt;
}

// Gives a failure for whatever error comes in, so no other mapping applies to this call. An error
// without an answer is read as a null body and ends as "unexpected_error".
std::optional<CallFailure> bindErrorOf(const std::exception_ptr& error) {
  const http::HttpException* failure = http::asHttpException(error);
  return smartDnsRefusal(failure != nullptr && failure->response() ? failure->response()->data : json::Json());
}

}  // namespace

CallFailure smartDnsRefusal(const json::Json& body) {
  if (!body.is_object()) return CallFailure{.message = MyAPI::tr("unexpected_error")};
  const json::Json& outer = body;
  const json::Json* data = json::objectMember(outer, "data");
  // Without a "data" object this is the outer body again, and the later lookups simply repeat the
  // earlier ones.
  const json::Json& inner = data != nullptr ? *data : outer;
  std::string code;
  for (const auto& [object, key] : {std::pair<const json::Json*, const char*>{&outer, "code"},
                                    {&outer, "error_code"},
                                    {&inner, "code"},
                                    {&inner, "error_code"}}) {
    // The first member present ends the search, even when its text is blank: with "code" set to "
    // ", an "error_code" beside it is not looked at.
    if (std::optional<std::string> found = trimmedText(*object, key)) {
      code = std::move(*found);
      break;
    }
  }
  // A blank code is reported as none, so callers never receive "" as a code.
  std::optional<std::string> failureCode = code.empty() ? std::nullopt : std::optional<std::string>(code);
  // A known code wins over the reply's own message.
  if (std::optional<std::string> key = knownCodeKey(code)) return CallFailure{.message = MyAPI::tr(*key), .code = failureCode};
  std::string message = trimmedText(outer, "message").value_or("");
  // Unlike the code, a blank message does not end the search: the outer one, then the one in
  // "data", then the general text.
  if (message.empty()) message = trimmedText(inner, "message").value_or("");
  if (message.empty()) message = MyAPI::tr("unexpected_error");
  return CallFailure{.message = std::move(message), .code = std::move(failureCode)};
}

Result mapSmartDnsError(const json::Json& body) {
  CallFailure refusal = smartDnsRefusal(body);
  logCallFailure(kName, refusal.message);
  return Result::failure(std::move(refusal.message), nullptr, std::move(refusal.code));
}

toolkit::async::Task<Result> bindSmartDns() {
  ServiceCall call{.name = kName, .path = "/smartdns/bind", .method = "POST"};
  call.headers.set("Accept", "application/json");
  if (MyAPI::accessToken) call.headers.set("Authorization", "Bearer " + *MyAPI::accessToken);
  call.maxResponseBytes = kReplyBytes;
  call.mapError = bindErrorOf;
  // The public form: the token goes only while signed in, and a 401 is not refreshed.
  toolkit::async::Task<DataOrFailure<http::Response>> sending = publicSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<json::Json>();
  const http::Response& answer = *sent.data();
  // Other statuses that arrive as a response, such as 201, are treated as refusals below.
  if (answer.statusCode == 200 && answer.data.is_object()) {
    const json::Json* status = json::presentMember(answer.data, "status");
    // A missing "status" counts as success, while " Error " is trimmed and lowered to "error" and
    // refused.
    if (status == nullptr || text::trimmedAsciiLower(json::valueText(*status)) != "error") {
      const json::Json* data = json::objectMember(answer.data, "data");
      co_return Result::data(data != nullptr ? *data : answer.data);
    }
  }
  // Reached by a status other than 200, by a body that is not an object and by one that says
  // "error".
  co_return mapSmartDnsError(answer.data);
}

}  // namespace korvel::app
