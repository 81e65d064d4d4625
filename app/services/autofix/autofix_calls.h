#pragma once

// The server-side fix of a service that does not work: start it with what the device sees,
// poll its state, apply the option the user chose, and report whether traffic flows.
//
//   DataOrFailure<AutofixStarted> fix = co_await startAutofix({.serviceId = id, .accountScope = scope,
//                                                              .device = report.toJson()});
//   DataOrFailure<AutofixState> state = co_await getAutofix({.serviceId = id, .fixId = fix.data()->fixId,
//                                                            .accountScope = scope});
//   co_await autofixFeedback({..., .outcome = "alive"});
//
// Requests go to "<base>/services/{serviceId}/autofix[/{fixId}[/apply|/feedback]]" for the
// account scope (bearer token and owner guard) with the client's time-outs. A 401 is
// refreshed once and the call repeated once (retryAuth). Nothing here throws. Failures:
// "account_changed" (untranslated, unrecorded) once the scope is not current; otherwise the
// translated "unexpected_error" with the code "autofix_unavailable" (404), "autofix_too_often"
// (429 or that code; the details are the retry delay in seconds as an int when the server
// gives one) or the server's own "code". A start answered 409 with a readable running fix
// gives that fix. The feedback is sent at most twice and reports nothing.

#include <cstddef>
#include <optional>
#include <string>

#include "app/models/autofix/autofix_apply_result.h"
#include "app/models/autofix/autofix_started.h"
#include "app/models/autofix/autofix_state.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::size_t kAutofixReplyBytes = 256 * 1024;

struct StartAutofixArgs {
  std::string serviceId;
  AccountRequestScope accountScope;
  std::optional<std::string> attemptId;
  // The device report's JSON (AutofixDeviceReport::toJson), sent as "device".
  std::optional<json::Json> device;
  bool retryAuth = true;
};

struct GetAutofixArgs {
  std::string serviceId;
  std::string fixId;
  AccountRequestScope accountScope;
  bool retryAuth = true;
};

struct ApplyAutofixArgs {
  std::string serviceId;
  std::string fixId;
  int choice = 0;
  AccountRequestScope accountScope;
  std::optional<std::string> attemptId;
  bool retryAuth = true;
};

struct AutofixFeedbackArgs {
  std::string serviceId;
  std::string fixId;
  AccountRequestScope accountScope;
  std::optional<std::string> attemptId;
  // "alive", "dead" or "unknown".
  std::string outcome;
};

toolkit::async::Task<DataOrFailure<AutofixStarted>> startAutofix(StartAutofixArgs args);
toolkit::async::Task<DataOrFailure<AutofixState>> getAutofix(GetAutofixArgs args);
toolkit::async::Task<DataOrFailure<AutofixApplyResult>> applyAutofix(ApplyAutofixArgs args);
toolkit::async::Task<void> autofixFeedback(AutofixFeedbackArgs args);

// The object an autofix answer's record is read from: its "data" when that is an object,
// else the body itself.
json::Json _autofixBody(const json::Json& body);
// The failure of a raised error (see above); not for a changed account.
template <class T>
DataOrFailure<T> _autofixFailure(const std::exception_ptr& error);
DataOrFailure<void> _autofixFailureOf(const std::exception_ptr& error);

template <class T>
DataOrFailure<T> _autofixFailure(const std::exception_ptr& error) {
  return _autofixFailureOf(error).template failureAs<T>();
}

}  // namespace korvel::app
