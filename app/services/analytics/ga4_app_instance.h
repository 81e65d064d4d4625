#pragma once

// Ga4AppInstance: reports the analytics app instance for the account. There is no app
// instance on this platform: the report step completes at once and the peek gives none.
// The report is single-flight: a call while one runs gets the running one. Runs on the
// app's event loop.

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class Ga4AppInstance {
 public:
  static toolkit::async::Future<void> reportIfSignedIn();
  // The app instance id when one is known without waiting; none here.
  static std::optional<std::string> peekInstanceId() { return std::nullopt; }
};

}  // namespace korvel::app
