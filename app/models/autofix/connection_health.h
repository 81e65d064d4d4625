#pragma once

// ConnectionHealth: the backend's verdict on a service's connection, under the service's
// "connection_health": whether the service needs a fix, why, how many failures the backend
// saw, when the last one was and the last fix it remembers. ConnectionHealthReason: why.
//
//   std::optional<ConnectionHealth> h = ConnectionHealth::fromJson(service["connection_health"]);
//   if (h && h->needsFix() && h->reason() == ConnectionHealthReason::connectFailed) ...

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/autofix/autofix_last_fix.h"
#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

// The wire texts are "tunnel_dead", "connect_failed", "closed_from_ru" and "draxo_refused";
// any other text is unknown, which is never written.
enum class ConnectionHealthReason { tunnelDead, connectFailed, closedFromRu, draxoRefused, unknown };

// The value's text (trimmed) by wire text; anything else is unknown.
ConnectionHealthReason parseConnectionHealthReason(const json::Json* value);
// The wire text; "" for unknown.
std::string_view connectionHealthReasonWire(ConnectionHealthReason reason);
// "ConnectionHealthReason.tunnelDead".
std::string toString(ConnectionHealthReason reason);

class ConnectionHealth {
 public:
  // None unless the value is an object. "needs_fix" is true only for a JSON true; "reason"
  // by wire text; "failures" a whole number as AutofixJson::_int reads it (0 when it does
  // not read); "last_failure_at" an ISO 8601 time; "last_fix" as AutofixLastFix reads it.
  static std::optional<ConnectionHealth> fromJson(const json::Json& value);
  // "needs_fix", "reason" (unless unknown), "failures", "last_failure_at" (UTC) and
  // "last_fix" when known.
  json::Json toJson() const;

  bool needsFix() const { return _needsFix; }
  ConnectionHealthReason reason() const { return _reason; }
  std::int64_t failures() const { return _failures; }
  const std::optional<time::MicroTime>& lastFailureAt() const { return _lastFailureAt; }
  const std::optional<AutofixLastFix>& lastFix() const { return _lastFix; }

  friend bool operator==(const ConnectionHealth&, const ConnectionHealth&) = default;

 private:
  ConnectionHealth() = default;

  bool _needsFix = false;
  ConnectionHealthReason _reason = ConnectionHealthReason::unknown;
  std::int64_t _failures = 0;
  std::optional<time::MicroTime> _lastFailureAt;
  std::optional<AutofixLastFix> _lastFix;
};

}  // namespace korvel::app
