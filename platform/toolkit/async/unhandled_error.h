#pragma once

// Where failures go that nobody handles: an exception escaping posted work or a timer
// callback, and the failure of a Task or Future that is dropped without anyone having
// awaited or read it. Such failures are never lost silently and never end the process:
// they go to one process-wide handler. The default writes an error line to lib/log:
//   "[async] unhandled TimeoutException: timed out after 2500 ms (in unawaited task or future)"
// The app installs a handler that logs through its log facility; tests install one that
// records (ScopedUnhandledErrorHandler).

#include <exception>
#include <functional>
#include <string>

namespace korvel::toolkit::async {

// `where` says what dropped the error: "posted work", "unawaited future", ...
using UnhandledErrorHandler = std::function<void(std::exception_ptr error, const std::string& where)>;

// Installs a handler (an empty one restores the default) and answers the previous one.
UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler);
// Hands an error to the current handler. Safe from any thread.
void reportUnhandledError(std::exception_ptr error, const std::string& where);

// Installs a handler for a scope and restores the previous one afterwards.
class ScopedUnhandledErrorHandler {
 public:
  explicit ScopedUnhandledErrorHandler(UnhandledErrorHandler handler)
      : _previous(setUnhandledErrorHandler(std::move(handler))) {}
  ~ScopedUnhandledErrorHandler() { setUnhandledErrorHandler(std::move(_previous)); }
  ScopedUnhandledErrorHandler(const ScopedUnhandledErrorHandler&) = delete;
  ScopedUnhandledErrorHandler& operator=(const ScopedUnhandledErrorHandler&) = delete;

 private:
  UnhandledErrorHandler _previous;
};

}  // namespace korvel::toolkit::async
