#pragma once

// ServerDecision: reads the HTTP layer's failures as the backend meant them. A refusal whose
// reason is "revoked", "inactive" or "not_found" (4xx other than 408 and 429) is the server's
// decision; other answers are transient; no answer at all (time-outs, connection errors,
// certificate failures, cancels, any non-HTTP error) is unanswered.

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/api_failure_kind.h"
#include "app/services/call_results/http_status_policy.h"
#include "lib/json/json.h"

namespace korvel::app {

class ServerDecision {
 public:
  // A further test that makes an error a decision (a caller's own refusal codes).
  using ExtraDecision = std::function<bool(const std::exception_ptr&)>;

  // The refusal reason of a body: the first of "error_code", "reason", "reason_code" whose
  // value is a non-empty text of at most 64 characters, trimmed and lower-cased; looked up
  // in the object, then in its "data" object, then in its "error" object. A text body is
  // decoded as JSON first; nothing that is not an object has a reason.
  static std::optional<std::string> reasonOf(const json::Json& body);
  static std::optional<std::string> reasonOf(const std::string& body);

  static ApiFailureKind classify(const std::exception_ptr& error, const ExtraDecision& extraDecision = {});
  static bool isDecision(const std::exception_ptr& error, const ExtraDecision& extraDecision = {});
};

}  // namespace korvel::app
