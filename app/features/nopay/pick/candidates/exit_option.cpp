#include "app/features/nopay/pick/candidates/exit_option.h"

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/pick/candidates/candidate_members.h"

namespace korvel::app {

ExitOption ExitOption::fromJson(const json::Json& object) {
  ExitOption x;
  x.xid = jReqString(object, "xid");
  x.rank = jReqInt(object, "rank");
  x.country = jString(object, "country").value_or("");
  x.countryName = jString(object, "country_name").value_or("");
  x.pingMs = jInt(object, "ping_ms");
  x.ruOpen = jBool(object, "ru_open");
  return x;
}

json::Json ExitOption::toJson() const {
  json::Json out = json::Json::object();
  out["xid"] = xid;
  out["rank"] = rank;
  out["country"] = country;
  out["country_name"] = countryName;
  out["ping_ms"] = detail::optionalJson(pingMs);
  out["ru_open"] = detail::optionalJson(ruOpen);
  return out;
}

}  // namespace korvel::app
