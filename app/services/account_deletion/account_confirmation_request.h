#pragma once

// The re-authentication request of an account deletion: the challenge calls (start, status,
// enrolment, completion) go to the fixed primary API base address, never through the main
// client's base selection or failover, on a client of their own that follows no redirect and
// waits at most 12 s per phase. Each call is bound to the deletion session the flow captured:
// it is refused before sending and after the answer when the current session is another.
//
//   DataOrFailure<json::Json> data =
//       co_await accountConfirmationRequest("/account/delete/reauth/start", session, "POST",
//                                           json::Json{{"language", "en"}});
//
// Failures carry a code of deletion_error (account_deletion_error.h) and the translated text
// "p05_<code>"; nothing of an answer, a token or a grant reaches a log line.

#include <optional>
#include <string>
#include <string_view>

#include "app/models/account_deletion/account_deletion_session.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kConfirmationRequestTimeout = std::chrono::seconds(12);
// The most a challenge answer may hold.
inline constexpr std::size_t kConfirmationReplyBytes = 16 * 1024;

// The current session of the API client: its account revision and the claims of the access
// token held in memory.
AccountDeletionSession accountDeletionSession();

// The fixed API base of the challenge calls and of the browser address: the primary API base
// of the endpoint settings, when it is an https address with a host, the path "/api" and no
// user information, query or fragment; none otherwise.
std::optional<std::string> deletionApiBase();

// The translated text of a deletion failure code: "p05_<code>".
std::string deletionFailureText(std::string_view code);

// A failure with the code and its text.
template <class T = void>
DataOrFailure<T> deletionFailure(std::string_view code) {
  return DataOrFailure<T>::expected(deletionFailureText(code), std::string(code));
}

// The failure for an answer's body and status: the body's "error_code" when it is one of the
// fifteen backend codes, else "session_confirmation_required" for 401 and
// "confirmation_unavailable" for anything else.
std::string accountConfirmationFailureCode(const json::Json& body, std::optional<int> status);

// The answer's "data" object, or the failure (see the header's comment). `path` must begin
// with "/account/".
toolkit::async::Task<DataOrFailure<json::Json>> accountConfirmationRequest(std::string path,
                                                                           AccountDeletionSession session,
                                                                           std::string method = "GET",
                                                                           std::optional<json::Json> body = std::nullopt);

}  // namespace korvel::app
