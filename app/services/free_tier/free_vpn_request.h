#pragma once

// freeVpnRequest: one call of the free tier's "/free-vpn/" API for the signed-in account.
//
//   DataOrFailure<json::Json> status = co_await freeVpnRequest("status", scope, isCurrent);
//   DataOrFailure<json::Json> lease = co_await freeVpnRequest("session", scope, isCurrent,
//                                                             {.body = json::Json{...}});
//   if (!lease.isSuccess()) FreeVpnError why = freeErrorOf(lease);
//
// The action must be one of "capabilities", "locations", "status", "session", "refresh",
// "challenge", "config"; any other fails with "free_invalid_action" without a request. The
// method is GET, or POST when a body is given; the request carries "Accept-Language" (the
// app's language), "X-Korvel-Capabilities": "draxo_extra_port", the free tier's Draxo port
// override as "X-Korvel-Draxo-Port" when one is set, and a receive bound of 30 s.
//
// Success is a reply whose "status" is "success" and whose "data" is an object ("config"
// without a data part gives an empty object). A refusal's failure carries a FreeVpnError
// read from the body (the "error" object's "code" and "retry_after_s", else "error_code" or
// "code"; "free_session_active" reads as "free_session_other_device"), else the reason
// "free_unavailable"; a request that got no answer fails with the code "free_network". The
// failure's cause is the HTTP client's error; its message is the reason's own text
// ("free_error_" and the reason), else the backend's message, else the text of
// "free_error_free_unavailable" (the client's user text when no answer came). A call whose
// scope or test no longer holds fails with the message "account_superseded" and no code.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/free_tier/free_vpn_error.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kFreeVpnReceiveTimeout = std::chrono::seconds(30);

struct FreeVpnRequestArgs {
  // None: GET, or POST when a body is given.
  std::optional<std::string> method;
  std::vector<std::pair<std::string, std::string>> query;
  std::optional<json::Json> body;
};

toolkit::async::Task<DataOrFailure<json::Json>> freeVpnRequest(std::string action, AccountRequestScope scope,
                                                               CurrencyTest isCurrent, FreeVpnRequestArgs args = {});

// The FreeVpnError a failed free-VPN result carries, else one with the failure's code as its
// reason ("free_unavailable" when there is none) and its message ("" when none).
FreeVpnError freeErrorOf(const detail::FailureParts& failure);

// The FreeVpnError of a refusal's body; none when the body names no reason.
std::optional<FreeVpnError> freeErrorOfBody(const json::Json& body);

}  // namespace korvel::app
