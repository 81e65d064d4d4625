#pragma once

// getActiveServices: the account's services, GET "<base>/services/active" with view
// "summary" and the device id ("X-Device-ID"), bounded by 90 s as a whole (token refresh and
// repeat included).
//
//   DataOrFailure<ActiveServiceList> list = co_await getActiveServices({.includeFree = false});
//
// With includeFree the request announces the free tier ("X-Free-VPN-Capabilities": "1"), a
// whole answer (not a partial summary) lets the service configuration cache drop what the
// list no longer holds, and the list goes to the services hook; without it free services are
// left out and neither happens. A call made without a scope and a test while signed out runs
// for the device alone and stays current until a sign-in.
//
// Failures, by code: "services_auth" (the call stopped being current, or the token refresh
// after a 401 failed; unrecorded), "services_timeout", "services_invalid_response",
// "services_http_<status>", "services_<failure kind>" for errors without an answer.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetActiveServicesArgs {
  bool includeFree = true;
  // Unset: captured from the API client when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

inline constexpr time::Duration kActiveServicesBound = std::chrono::seconds(90);
// The summary list of a large account stays well below this.
inline constexpr std::size_t kActiveServicesReplyBytes = std::size_t{2} << 20;

// The failure codes of the call that are not made from a status.
inline constexpr const char* kServicesAuth = "services_auth";
inline constexpr const char* kServicesTimeout = "services_timeout";
inline constexpr const char* kServicesInvalidResponse = "services_invalid_response";

toolkit::async::Task<DataOrFailure<ActiveServiceList>> getActiveServices(GetActiveServicesArgs args = {});

// Whether the last successful answer was a partial summary ("summary_partial": true): its
// list may leave out services the account still has, so a reader keeps what it showed. False
// until an answer says otherwise; every successful answer sets it.
bool lastServicesSummaryPartial();

// The services of an answer body: "data" as a list, or "data"."services"; entries that are
// not services are left out. None when the body holds no list.
std::optional<ActiveServiceList> activeServicesFromBody(const json::Json& body);

// The one receiver of every successful list read with includeFree (the connection
// controller's server family watch); empty: none. A hook's exception is ignored.
using ActiveServicesHook = std::function<void(const ActiveServiceList&)>;
void setActiveServicesHook(ActiveServicesHook hook);

}  // namespace korvel::app
