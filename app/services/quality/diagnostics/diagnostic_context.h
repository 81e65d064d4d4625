#pragma once

// The diagnostic context every recorded event carries: which process run it belongs to,
// which screen the user is on, and which user-visible attempt (a checkout, a purchase) the
// work is part of.
//
//   json::Json ctx = diagnosticContext();  // {"session_id", "screen", ["attempt_id"]}
//   setDiagnosticScreen("home");
//   Future<R> f = inDiagnosticAttempt(crypto::uuidV4(), [] { return startCheckout(); });
//   diagnosticAttemptId();                  // the id inside that work, none outside
//
// The session id is a random UUID v4 made at first use, one per process run. The attempt
// id is carried by the asynchronous task context (toolkit zones): everything started inside
// an attempt (timers, awaited calls, backend requests) sees the same id; code outside sees
// none, and two concurrent attempts each see their own. The switch of the diagnostics is
// fixed at first use; it is on in every ordinary run ("KORVEL_DIAGNOSTICS=off" in the
// environment switches it off for the whole run). Runs on the app's event loop.

#include <optional>
#include <string>
#include <utility>

#include "lib/json/json.h"
#include "platform/toolkit/async/zone.h"

namespace korvel::app {

// The task-context value that carries the current attempt id.
inline const toolkit::async::ZoneKey<std::string> kDiagnosticAttemptKey{"diagnosticAttempt"};

// One random UUID v4 per process run.
const std::string& diagnosticSessionId();

// The current screen name; none until first set.
const std::optional<std::string>& diagnosticScreen();
void setDiagnosticScreen(std::optional<std::string> screen);

// The attempt id of the current task context, or none.
std::optional<std::string> diagnosticAttemptId();

// Runs body (answering a Future or a Task, or anything) inside a child task context that
// carries attemptId, and answers what body answers.
template <class Body>
decltype(auto) inDiagnosticAttempt(std::string attemptId, Body&& body) {
  return toolkit::async::Zone::run(toolkit::async::ZoneValues().set(kDiagnosticAttemptKey, std::move(attemptId)),
                                   std::forward<Body>(body));
}

// A fresh object {"session_id", "screen" (the current screen cleaned, at most 120
// characters; "" while unset), "attempt_id" (only inside an attempt)}.
json::Json diagnosticContext();

// Whether diagnostic events are written in this run; fixed at first use.
bool diagnosticsEnabled();

// Forgets the screen (tests); the session id and the switch stay for the run.
void resetDiagnosticContextForTest();

}  // namespace korvel::app
