#include "app/models/autofix/connection_health.h"

#include <array>
#include <utility>

#include "app/models/autofix/autofix_json.h"
#include "lib/json/members.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

struct ReasonText {
  ConnectionHealthReason reason;
  std::string_view wire;
  std::string_view name;
};

constexpr std::array<ReasonText, 5> kReasons{{
    {ConnectionHealthReason::tunnelDead, "tunnel_dead", "tunnelDead"},
    {ConnectionHealthReason::connectFailed, "connect_failed", "connectFailed"},
    {ConnectionHealthReason::closedFromRu, "closed_from_ru", "closedFromRu"},
    {ConnectionHealthReason::draxoRefused, "draxo_refused", "draxoRefused"},
    {ConnectionHealthReason::unknown, "", "unknown"},
}};

}  // namespace

ConnectionHealthReason parseConnectionHealthReason(const json::Json* value) {
  const std::string text = AutofixJson::_str(value);
  if (text.empty()) return ConnectionHealthReason::unknown;
  for (const ReasonText& r : kReasons) {
    if (r.wire == text) return r.reason;
  }
  return ConnectionHealthReason::unknown;
}

std::string_view connectionHealthReasonWire(ConnectionHealthReason reason) {
  return kReasons[static_cast<std::size_t>(reason)].wire;
}

std::string toString(ConnectionHealthReason reason) {
  return "ConnectionHealthReason." + std::string(kReasons[static_cast<std::size_t>(reason)].name);
}

std::optional<ConnectionHealth> ConnectionHealth::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  ConnectionHealth h;
  const json::Json* needs = json::presentMember(value, "needs_fix");
  h._needsFix = needs != nullptr && needs->is_boolean() && needs->get<bool>();
  h._reason = parseConnectionHealthReason(json::presentMember(value, "reason"));
  h._failures = AutofixJson::_int(json::presentMember(value, "failures")).value_or(0);
  h._lastFailureAt = AutofixJson::_time(json::presentMember(value, "last_failure_at"));
  if (const json::Json* fix = json::presentMember(value, "last_fix")) h._lastFix = AutofixLastFix::fromJson(*fix);
  return h;
}

json::Json ConnectionHealth::toJson() const {
  json::Json out = json::Json::object();
  out["needs_fix"] = _needsFix;
  if (_reason != ConnectionHealthReason::unknown) out["reason"] = std::string(connectionHealthReasonWire(_reason));
  out["failures"] = _failures;
  if (_lastFailureAt) out["last_failure_at"] = time::formatIso8601(*_lastFailureAt);
  if (_lastFix) out["last_fix"] = _lastFix->toJson();
  return out;
}

}  // namespace korvel::app
