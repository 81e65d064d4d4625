#include "app/models/autofix/autofix_last_fix.h"

#include "app/models/autofix/autofix_json.h"
#include "lib/json/members.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

std::optional<AutofixLastFix> AutofixLastFix::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  AutofixLastFix fix;
  fix.fixId = AutofixJson::_str(json::presentMember(value, "fix_id"));
  if (fix.fixId.empty()) return std::nullopt;
  fix.status = AutofixStatus::parse(json::presentMember(value, "status"));
  fix.kind = AutofixKind::parse(json::presentMember(value, "kind"));
  fix.at = AutofixJson::_time(json::presentMember(value, "at"));
  return fix;
}

json::Json AutofixLastFix::toJson() const {
  json::Json out = json::Json::object();
  out["fix_id"] = fixId;
  out["status"] = std::string(status.code());
  out["kind"] = std::string(kind.wire());
  if (at) out["at"] = time::formatIso8601(*at);
  return out;
}

}  // namespace korvel::app
