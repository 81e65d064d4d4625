#include "app/features/nopay/pick/candidates/candidate_node.h"

#include <limits>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/pick/candidates/candidate_members.h"

namespace korvel::app {

namespace {

// "port" as an integer (other numbers truncated); 22 when absent, not a number or out of range.
int portMember(const json::Json& object) {
  const std::optional<std::int64_t> port = jInt(object, "port");
  if (!port || *port < std::numeric_limits<int>::min() || *port > std::numeric_limits<int>::max()) return 22;
  return static_cast<int>(*port);
}

}  // namespace

void CandidateNode::readNode(const json::Json& object) {
  cid = jReqString(object, "cid");
  label = jString(object, "label").value_or("");
  host = jReqString(object, "host");
  port = portMember(object);
  country = jString(object, "country").value_or("");
  countryName = jString(object, "country_name").value_or("");
  cityName = jString(object, "city_name").value_or("");
  region = jString(object, "region").value_or("");
  rttHintMs = jInt(object, "rtt_hint_ms");
}

void CandidateNode::writeNode(json::Json& out) const {
  out["cid"] = cid;
  out["label"] = label;
  out["host"] = host;
  out["port"] = port;
  out["country"] = country;
  out["country_name"] = countryName;
  out["city_name"] = cityName;
  out["region"] = region;
  out["rtt_hint_ms"] = detail::optionalJson(rttHintMs);
}

}  // namespace korvel::app
