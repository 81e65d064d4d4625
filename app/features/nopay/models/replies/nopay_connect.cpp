#include "app/features/nopay/models/replies/nopay_connect.h"

#include "app/features/nopay/models/json/nopay_json.h"
#include "lib/json/members.h"

namespace korvel::app {

NopayRoute NopayRoute::fromJson(const json::Json* object) {
  NopayRoute route;
  if (object == nullptr || !object->is_object()) return route;
  if (const json::Json* entry = jObject(*object, "entry")) route.entry = detail::readRouteNode(*entry);
  if (const json::Json* exit = jObject(*object, "exit")) route.exit = detail::readRouteNode(*exit);
  return route;
}

NopayConnect NopayConnect::fromJson(const json::Json& object) {
  NopayConnect connect;
  connect.requestId = jReqString(object, "request_id");
  connect.attemptNo = jInt(object, "attempt_no").value_or(1);
  connect.mode = modeFromWire(jString(object, "mode")).value_or(NopayMode::single);
  connect.prepared = jBoolOr(object, "prepared", false);
  const json::Json* envelope = json::anyMember(object, "envelope");
  connect.envelope = detail::readEnvelope(nopayObject(envelope != nullptr ? *envelope : json::Json(), "envelope"));
  connect.leaseS = jInt(object, "lease_s").value_or(90);
  connect.route = NopayRoute::fromJson(jObject(object, "route"));
  connect.ruDirect = jBoolOr(object, "ru_direct", false);
  if (const json::Json* status = jObject(object, "status")) connect.status = TrialStatus::fromJson(*status);
  connect.ipv6 = NopayIpv6State::fromJson(jObject(object, "ipv6"));
  return connect;
}

NopaySwitchResult NopaySwitchResult::fromJson(const json::Json& object) {
  NopaySwitchResult result;
  result.connect = NopayConnect::fromJson(object);
  result.reconnectRequired = jBoolOr(object, "reconnect_required", true);
  if (const json::Json* changed = jObject(object, "changed")) {
    result.from = jString(*changed, "from");
    result.to = jString(*changed, "to");
  }
  return result;
}

}  // namespace korvel::app
