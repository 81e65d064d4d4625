#pragma once

// assistantRequest: the assistant's transport, one request to "<base>/assistant/<path>" for
// the signed-in account, answered with the assistant's data object or raised as an error.
//
//   Task<json::Json> call = assistantRequest("messages", {.data = body, .method = "POST"});
//   Task<json::Json> page = assistantRequest("history?limit=50&before=c%2F1", {});
//
// The path's segments and query are written encoded ("actions/a%2F1/confirm"); a path with a
// dot segment, a segment not in its one encoded form, or a query with other characters than
// encoded fields is refused before anything is sent ("zel_unavailable"). Raises: ZelFormatException "zel_sign_in" while signed out (nothing sent);
// ZelFormatException "zel_unavailable" for an answer that is not {"status": "success",
// "data": {..., "schema": 1}}; AccountRequestSuperseded ("Account request superseded") when
// the scope or the caller's test (false, not absent) failed meanwhile, even after an
// answer; a ZelRequestFailure for a refusal or a server that was not reached; any other
// error unchanged. A 401 is not refreshed here: the assistant sees it as a failure.

#include <cstddef>
#include <optional>
#include <string>

#include "app/services/assistant/zel_request_failure.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

inline constexpr time::Duration kAssistantReceiveTimeout = std::chrono::seconds(90);
// A reply, a page of history or a spoken answer's text.
inline constexpr std::size_t kAssistantReplyBytes = 1024 * 1024;

class ZelFormatException : public toolkit::async::AppException {
 public:
  explicit ZelFormatException(std::string message) : AppException("FormatException", std::move(message)) {}
};

struct AssistantRequestArgs {
  // Unset: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  std::optional<json::Json> data;
  CurrencyTest isCurrent;
  std::string method = "GET";
};

toolkit::async::Task<json::Json> assistantRequest(std::string path, AssistantRequestArgs args);

// The failure of an HTTP client error: connectionFailed when no server answered and the connection
// failed or timed out while connecting; else the answer's status and "error_code".
ZelRequestFailure zelFailureFromHttpError(const toolkit::http::HttpException& error);

}  // namespace korvel::app
