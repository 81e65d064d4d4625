#pragma once

// setGuestProtocolLock: the owner of a shared service locks (or frees) the protocol choice of
// the service's guests. POST "<base>/services/<id>/guest-protocol-lock" {"locked": bool}
// with "Accept: application/json" through the caller account request (one refresh and one
// repeat after a 401); every status is read here and the body never is.
//
//   DataOrFailure<bool> r = co_await setGuestProtocolLock({.locked = true, .serviceId = id});
//   r.data() == true   // the state that was sent, on any 2xx answer
//
// Failures: signed out, the translated "session_expired_sign_in_again" and nothing sent; an
// answer outside 2xx (a 401 whose refresh failed included), the translated
// "unexpected_error"; a stale account or an error without an answer, the caller account
// request's texts ("account_superseded", the network's). An empty or unusable service id is
// refused before any request ("service_id is required", "service_id is invalid").

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct SetGuestProtocolLockArgs {
  bool locked = false;
  std::string serviceId;
  // Unset: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
};

toolkit::async::Task<DataOrFailure<bool>> setGuestProtocolLock(SetGuestProtocolLockArgs args);

}  // namespace korvel::app
