#include "app/models/autofix/autofix_protocol_outcome.h"

#include "lib/time/iso8601.h"

namespace korvel::app {

json::Json AutofixProtocolOutcome::toJson() const {
  json::Json out = json::Json::object();
  out["protocol"] = protocol;
  out["connected"] = connected;
  if (traffic) out["traffic"] = *traffic;
  if (!reason.empty()) out["reason"] = reason;
  if (!detail.empty()) out["detail"] = detail;
  out["at"] = time::formatIso8601(at);
  return out;
}

}  // namespace korvel::app
