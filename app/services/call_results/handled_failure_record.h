#pragma once

// The diagnostic record of an unexpected failure result: one "app_error" event with source
// "handled_failure", unless the diagnostics already reported the cause as a network
// failure. The diagnostics facility installs the sink and the network test; without a sink
// nothing is recorded (tests install one to look at the events).

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct HandledFailureHooks {
  // Records one event with its parameters; the cause is there for the request's own
  // diagnostics (what the request was, on which base).
  std::function<void(const std::string& event, const json::Json& parameters, const std::exception_ptr& cause)> record;
  // True when the diagnostics already reported this cause as a network failure.
  std::function<bool(const std::exception_ptr& cause)> networkFailureReported;
};

// Replaces the process's hooks; answers the previous ones (for a scoped test install).
HandledFailureHooks setHandledFailureHooks(HandledFailureHooks hooks);
const HandledFailureHooks& handledFailureHooks();

// Text made safe for a diagnostic record: at most `limit` bytes, cut at a character
// boundary, with control characters other than tab and newline replaced by blanks.
inline constexpr std::size_t kFailureRecordTextLimit = 300;
std::string failureRecordText(const std::string& text, std::size_t limit = kFailureRecordTextLimit);

// The parameters of the "app_error" event of a handled failure.
json::Json handledFailureParameters(const std::string& message, const std::optional<std::string>& code);

// Records the event through the hooks (see above).
void recordHandledFailure(const std::string& message, const std::optional<std::string>& code,
                          const std::exception_ptr& cause);

}  // namespace korvel::app
