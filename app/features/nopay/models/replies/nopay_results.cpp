#include "app/features/nopay/models/replies/nopay_results.h"

#include "app/features/nopay/models/json/nopay_json.h"
#include "lib/json/members.h"

namespace korvel::app {

TrialStatus nopayStatusOf(const json::Json& object) {
  const json::Json* status = json::anyMember(object, "status");
  return TrialStatus::fromJson(nopayObject(status != nullptr ? *status : json::Json(), "status"));
}

NopayDeadlineResult NopayDeadlineResult::fromJson(const json::Json& object) {
  NopayDeadlineResult result;
  result.status = nopayStatusOf(object);
  result.deadlineMs = jInt(object, "deadline_ms");
  result.warnAtS = jInts(object);
  if (result.warnAtS.empty()) result.warnAtS = {120, 60};
  return result;
}

NopayStopResult NopayStopResult::fromJson(const json::Json& object) { return {nopayStatusOf(object)}; }

NopayEventsResult NopayEventsResult::fromJson(const json::Json& object) {
  NopayEventsResult result;
  for (std::string& id : jStrings(object, "acknowledged_event_ids")) result.acknowledged.insert(std::move(id));
  for (std::string& id : jStrings(object, "dropped_event_ids")) result.dropped.insert(std::move(id));
  return result;
}

}  // namespace korvel::app
