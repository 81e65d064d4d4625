#pragma once

// The guards the HTTP client's steps evaluate for every request: whether the request still
// belongs to the account (and inbox owner) it was made for. The tests travel in the
// request's marks as CurrencyTest values (std::function<bool()>); a fixed Draxo
// authorization travels as a DraxoOwnedAuthorizationPtr.

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/draxo_owned_authorization.h"
#include "platform/toolkit/http/request_options.h"

namespace korvel::app {

// Request marks (keys of RequestOptions::extra).
inline constexpr const char* kDraxoFixedAuthorizationMark = "korvel_draxo_fixed_authorization";
inline constexpr const char* kInboxOwnerGuardMark = "korvel_inbox_owner_guard";
inline constexpr const char* kAccountOwnerGuardMark = "korvel_account_owner_guard";

// The inbox guard: the "korvel_inbox_owner_guard" test's result, else true.
bool _inboxRequestIsCurrent(const toolkit::http::RequestOptions& options);

// The account guard: a fixed Draxo authorization must be current and match the request
// (POST to ".../services/<id>/draxo/challenge|enroll" with exactly its Authorization
// header); the inbox guard must hold; then the "korvel_account_owner_guard" test's result,
// else true (requests without an account pass).
bool _accountRequestIsCurrent(const toolkit::http::RequestOptions& options);

}  // namespace korvel::app
