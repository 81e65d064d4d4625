#include "app/features/nopay/models/replies/nopay_start.h"

#include "app/features/nopay/models/json/nopay_json.h"

namespace korvel::app {

NopayCountryRef NopayCountryRef::fromJson(const json::Json& object) {
  NopayCountryRef ref;
  ref.code = jString(object, "code").value_or("");
  ref.name = jString(object, "name").value_or("");
  ref.basis = jString(object, "basis").value_or("");
  ref.checkUrl = jString(object, "check_url");
  return ref;
}

NopayStart NopayStart::fromJson(const json::Json& object) {
  NopayStart start;
  start.contract = jString(object, "contract").value_or("");
  start.trialId = jReqInt(object, "trial_id");
  start.trialSecret = jReqString(object, "trial_secret");
  start.flow = flowFromWire(jString(object, "flow"));
  start.arm = jString(object, "arm");
  start.minutes = jInt(object, "minutes");
  start.startExpiresAt = jTime(object, "start_expires_at");
  if (const json::Json* country = jObject(object, "country")) start.country = NopayCountryRef::fromJson(*country);
  if (const json::Json* direct = jObject(object, "direct_country")) {
    start.directCountry = NopayCountryRef::fromJson(*direct);
  }
  start.doorsScope = doorsScopeFromWire(jString(object, "doors_scope"));
  for (const json::Json* door : jObjects(object, "doors")) start.doors.push_back(detail::readDoor(*door));
  start.pairAvailable = jBoolOr(object, "pair_available", false);
  start.prepare = jBoolOr(object, "prepare", false);
  const json::Json* pick = jObject(object, "pick");
  start.pick = detail::readPickBudgets(pick != nullptr ? *pick : json::Json::object());
  for (const json::Json* single : jObjects(object, "singles")) start.singles.push_back(detail::readCandidate(*single));
  for (const json::Json* entry : jObjects(object, "entries")) {
    start.entries.push_back(detail::readEntryCandidate(*entry));
  }
  start.pairReasonHint = jString(object, "pair_reason_hint");
  if (const json::Json* status = jObject(object, "status")) start.status = TrialStatus::fromJson(*status);
  return start;
}

std::string NopayStart::toString() const { return "NopayStart(trial " + std::to_string(trialId) + ")"; }

}  // namespace korvel::app
