#pragma once

// ConnectionHealth: the backend's view of a service's connection health, under the service's
// "connection_health": whether the service needs the automatic fix, why, how many failures
// it saw, when the last one was and what the last fix did.
//
//   std::optional<ConnectionHealth> h = ConnectionHealth::fromJson(service["connection_health"]);
//   if (h && h->needsFix()) offerFix(h->reason());

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class ConnectionHealth {
 public:
  // None unless the value is an object. "needs_fix" is true only for a JSON true; "reason"
  // and "last_failure_at" are texts (none when absent or not a text); "failures" an integer
  // (0 otherwise); "last_fix" is kept as given.
  static std::optional<ConnectionHealth> fromJson(const json::Json& value);
  json::Json toJson() const;

  bool needsFix() const { return _needsFix; }
  const std::optional<std::string>& reason() const { return _reason; }
  std::int64_t failures() const { return _failures; }
  const std::optional<std::string>& lastFailureAt() const { return _lastFailureAt; }
  const std::optional<json::Json>& lastFix() const { return _lastFix; }

  friend bool operator==(const ConnectionHealth&, const ConnectionHealth&) = default;

 private:
  ConnectionHealth() = default;

  bool _needsFix = false;
  std::optional<std::string> _reason;
  std::int64_t _failures = 0;
  std::optional<std::string> _lastFailureAt;
  std::optional<json::Json> _lastFix;
};

}  // namespace korvel::app
