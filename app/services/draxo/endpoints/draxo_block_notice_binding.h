#pragma once

// The authorization binding that block notices carry as "auth_binding": it ties a notice to
// the signed-in session without handing the token to the tunnel core.
//
//   AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
//   std::optional<std::string> binding = captureBlockedNoticeAuthBinding(scope);
//
// The lower-case hexadecimal SHA-256 of "Bearer " and the access token (64 characters),
// given only while the scope is current, its captured token is the current one, and the
// token's owner is a canonical positive decimal equal to the scope's owner, and only when
// all of that still holds after hashing; none in every other case.

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"

namespace korvel::app {

std::optional<std::string> captureBlockedNoticeAuthBinding(const AccountRequestScope& scope);

}  // namespace korvel::app
