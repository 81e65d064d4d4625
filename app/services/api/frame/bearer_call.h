#pragma once

// The bearer and public request forms of the service calls. Neither is bound to an account
// scope; both never throw.
//
// Bearer: "Authorization: Bearer <current access token>" and the call's own headers. After
// a 401 the token is refreshed once (no caller test) and the request repeated once with a
// newly read token; a 401 on the repeat is an ordinary failure (with acceptHttpStatus a 401
// answer is refreshed and repeated the same way, and the repeat's answer handed back, whatever
// its status). Failures: a failed refresh
// gives the refresh's text (the translated "unauthorized_please_try_again" without one), an
// HTTP error the body's "message" or the status's text, an error without an answer the
// client's user text (formatErrorForUser).
//
// Public: the client's shared options (JSON content type, platform) without Authorization,
// plus the call's headers; nothing is refreshed; failures are the client's user text
// (formatErrorForUser) unless the call reads the answer itself (acceptHttpStatus).
//
//   DataOrFailure<http::Response> sent = co_await bearerSend({.name = "share invites", .path = "/share/invites"});
//   DataOrFailure<json::Json> data = co_await bearerCall({...}, {.expect = EnvelopeData::list});

#include <string>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

// The call's settings as for the caller account form; accountScope and isCurrent are not
// read, retryAuth false sends without the refresh-and-repeat.
toolkit::async::Task<DataOrFailure<toolkit::http::Response>> bearerSend(ServiceCall call);
toolkit::async::Task<DataOrFailure<json::Json>> bearerCall(ServiceCall call);

// accountScope, isCurrent and retryAuth are not read.
toolkit::async::Task<DataOrFailure<toolkit::http::Response>> publicSend(ServiceCall call);
toolkit::async::Task<DataOrFailure<json::Json>> publicCall(ServiceCall call);

}  // namespace korvel::app
