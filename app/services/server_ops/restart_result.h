#pragma once

// What the backend answered to a restart of a service's VPN software, and the state of a
// running restart, read from the restart calls' answers.
//
//   RestartStartResult r = parseRestartStartResponse(429, body, "30");   // tooSoon, 30 s
//   std::optional<RestartStatus> s = parseRestartStatusResponse(200, body);
//   if (s && s->isInProgress()) keepPolling();

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

enum class RestartStartOutcome {
  accepted,
  alreadyRunning,
  otherOperation,
  notReady,
  tooSoon,
  restartFailed,
  unavailable,
  unreachable,
};

struct RestartStartResult {
  RestartStartOutcome outcome = RestartStartOutcome::unavailable;
  // Only for tooSoon, and there only when the backend named a positive wait.
  std::optional<std::int64_t> retryAfterSeconds;

  static RestartStartResult of(RestartStartOutcome outcome) { return {outcome, std::nullopt}; }
  bool operator==(const RestartStartResult&) const = default;
};

// 200 with "status" "success": accepted. 409 by "error_code": "vpn_restart_in_progress"
// alreadyRunning, "vpn_operation_in_progress" otherOperation, "vpn_not_ready" and
// "service_not_active" notReady, any other unavailable. 429: tooSoon with the wait of the
// body and the header. Any other status with "vpn_restart_failed": restartFailed. Else
// unavailable. A body that is not an object counts as none.
RestartStartResult parseRestartStartResponse(int status, const json::Json& body,
                                             const std::optional<std::string>& retryAfter = std::nullopt);

struct RestartStatus {
  // Empty when absent.
  std::string state;
  std::optional<std::int64_t> elapsedSeconds;
  std::optional<std::string> errorCode;

  // "state", "elapsed_seconds" and "error_code" (each in text form); the seconds by
  // _intOrNull, so a numeric text that is not finite raises.
  static RestartStatus fromJson(const json::Json& data);
  // A whole number of a value: none for a missing value, null or a truth value; a finite
  // number floored (none when not finite or past the 64-bit range); any other value in text
  // form, trimmed and read as a decimal number and floored, none when it reads as none.
  // "Infinity", "-Infinity" and "NaN" raise a StateError.
  static std::optional<std::int64_t> _intOrNull(const json::Json& value);
  bool isInProgress() const { return state == "in_progress"; }
};

// The status in "data" of a 200 answer whose body is an object with "status" "success" and
// an object "data"; none otherwise, and none for a status fromJson cannot read.
std::optional<RestartStatus> parseRestartStatusResponse(int status, const json::Json& body);

// Whether an answer body refuses because a restart runs on the server: an object whose
// "error_code", read as text, is "vpn_restart_in_progress".
bool isRestartRunningRefusal(const json::Json& body);

}  // namespace korvel::app
