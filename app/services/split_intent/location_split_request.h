#pragma once

// locationSplitRequest: the one request routine of every call on the account's location
// split under "<base>/split-tunneling": the configuration itself (empty suffix: GET reads it,
// PUT with a body saves it), "/presets" (GET), "/intent" (POST) and "/intent?lang=<code>"
// (GET, the split home). Sent for the account scope with the caller's test, which is
// required and strict (only a true answer is current); one token refresh and one repeat after
// a 401; 90 s for the answer.
//
//   json::Json config = co_await locationSplitRequest("", scope, alive);
//   co_await locationSplitRequest("/intent", scope, alive, {.body = intent, .method = "POST"});
//
// It answers the whole reply (an object with "status" "success", any 2xx status) and throws
// otherwise, with untranslated texts:
//   - another reply: StateError "Invalid split tunneling response";
//   - a refused request: SplitRequestRejected with the status, the body's "error_code" and
//     its "message" (else "Routing unavailable");
//   - no answer at all: StateError with the body's message or "Routing unavailable";
//   - a failed token refresh: StateError with the refresh's text, else "Routing unavailable";
//   - an account no longer current: the "Account request superseded" state error; every other
//     error unchanged.

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/headers.h"

namespace korvel::app {

inline constexpr const char* kRoutingUnavailable = "Routing unavailable";
inline constexpr const char* kInvalidSplitResponse = "Invalid split tunneling response";
inline constexpr time::Duration kSplitReceiveTimeout = std::chrono::seconds(90);

// The backend refused a split request: its HTTP status and error code besides the text.
class SplitRequestRejected : public toolkit::async::StateError {
 public:
  SplitRequestRejected(int status, std::optional<std::string> code, std::string message)
      : StateError(std::move(message)), _status(status), _code(std::move(code)) {}

  int status() const { return _status; }
  const std::optional<std::string>& code() const { return _code; }

 private:
  int _status;
  std::optional<std::string> _code;
};

struct LocationSplitOptions {
  // Sent as JSON; none: no body.
  std::optional<json::Json> body;
  toolkit::http::Headers headers;
  // None: PUT with a body, GET without.
  std::optional<std::string> method;
};

toolkit::async::Task<json::Json> locationSplitRequest(std::string suffix, AccountRequestScope scope,
                                                       CurrencyTest isCurrent, LocationSplitOptions options = {});

}  // namespace korvel::app
