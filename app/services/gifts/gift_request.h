#pragma once

// giftRequest: the one request of every gift call (catalogue, quotes, creating, paying,
// delivering, refunding and redeeming gift subscriptions). The gift pages choose the method,
// the path and the body and read the answer object into their own records.
//
// Signed in (`auth`): an account request for the caller's scope (or one captured now) with
// every status as an answer and one refresh and repeat after a 401. Once the scope or the
// caller's test fails (before sending, or when the answer arrives) the result is the
// translated "promo_account_changed" with the code "account_superseded", whatever came back.
// Not signed in: a public request; the catalogue ("GET /gifts/catalog") goes with the token
// while one is held and again without it when that is refused (401, 403) or fails.
//
// A 2xx answer gives its unwrapped object (an empty one when there is none). A refusal keeps
// the server's "message" (else the status's text), its non-empty "error_code" as code and
// its "data" object as details (a json::Json). An answer without a response gives the
// client's network text. Never raises.
//
//   DataOrFailure<json::Json> sent = co_await giftRequest("POST", "/gifts/redeem",
//       {.auth = true, .body = json::Json{{"code", code}}});

#include <cstddef>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/headers.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

inline constexpr std::size_t kGiftReplyBytes = 256 * 1024;
inline constexpr const char* kGiftCatalogPath = "/gifts/catalog";

struct GiftRequestArgs {
  // Unset: captured when the call starts (signed-in calls only).
  std::optional<AccountRequestScope> accountScope;
  bool auth = false;
  std::optional<json::Json> body;
  CurrencyTest isCurrent;
};

toolkit::async::Task<DataOrFailure<json::Json>> giftRequest(std::string method, std::string path, GiftRequestArgs args);

// The anonymous send of a gift call: every status is an answer; the catalogue is tried with
// the current token first as above. A failure is the client's network text.
toolkit::async::Task<DataOrFailure<toolkit::http::Response>> _publicGiftRequest(std::string path, std::string method,
                                                                                std::optional<json::Json> body,
                                                                                toolkit::http::Headers headers);

}  // namespace korvel::app
