#pragma once

// ApiClientSteps: the API client's own steps around every request.
//
// Request: wait at the reconnect hold; drop a request whose account is no longer current;
// wait (at most MyAPI::kRefreshWait) for a token refresh in flight and put the newest bearer
// token in; tag it for diagnostics; move a URL under a known API base onto the base that
// requests must use (no redirects followed). Response: drop an answer whose account is no
// longer current (a successful refresh's answer excepted, so rotated tokens are not lost).
// Error: a request held by the reconnect hold is replayed once after the hold's release; a
// request that failed at the network level is replayed once on the base that failover
// picks, when replaying it is safe.
//
// A request dropped for its account fails as cancelled with the error value
// "account_request_superseded" (or "inbox_account_changed" when the inbox owner changed).

#include <string>

#include "app/services/call_results/account_request.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/interceptor.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

// Request marks read and written by the steps (with the account marks of the account request).
inline constexpr const char* kAnonymousCatalogMark = "korvel_anonymous_catalog";
inline constexpr const char* kEndpointRetriedMark = "korvel_endpoint_retried";
inline constexpr const char* kIdempotentRetryMark = "korvel_idempotent_retry";
inline constexpr const char* kReconnectHoldRetryMark = "korvel_reconnect_hold_retry";
inline constexpr const char* kReconnectHoldHeldMark = "reconnect_hold_held";
inline constexpr const char* kSpeedClockMark = "korvel_speed_date_request_clock";
inline constexpr const char* kRefreshSuccessOwnerGuardMark = "korvel_refresh_success_owner_guard";
inline constexpr const char* kDiagnosticFailoverMark = "diagnostic_failover";

// Whether the failure says the server could not be reached (a gateway failure included).
bool _looksUnreachable(const toolkit::http::HttpException& error);
// 502 or 504; 503 unless the body carries a reason the server decided.
bool _isGatewayFailureResponse(const toolkit::http::Response& response);
// A failure without an answer that happened before the request reached any server.
bool _neverReachedServer(const toolkit::http::HttpException& error);
// An answer of a refresh that succeeded and whose owner still wants it.
bool _issuedRefreshSuccessIsCurrent(const toolkit::http::Response& response);
// The value of the first header named "authorization" in any case.
std::optional<std::string> _sentAuthorization(const toolkit::http::RequestOptions& options);

class ApiClientSteps final : public toolkit::http::Interceptor {
 public:
  toolkit::async::Task<toolkit::http::RequestAction> onRequest(toolkit::http::RequestOptionsPtr options,
                                                               toolkit::http::HttpClient client) override;
  toolkit::async::Task<toolkit::http::ResponseAction> onResponse(toolkit::http::Response response,
                                                                 toolkit::http::HttpClient client) override;
  toolkit::async::Task<toolkit::http::ErrorAction> onError(toolkit::http::HttpException error,
                                                           toolkit::http::HttpClient client) override;
};

}  // namespace korvel::app
