/*
 * Reads one route end from JSON and writes it back with its six keys. Absent texts become empty
 * strings, while cid and rank stay optional and are written as null when missing.
 */
#include "app/features/nopay/offer/records/nopay_route_node.h"

#include <memory>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"

namespace korvel::app {

NopayRouteNode NopayRouteNode::fromJson(const json::Json& value) {
  return {.cid = jString(value, "cid"),
          .label = jString(value, "label").value_or(""),
          .country = jString(value, "country").value_or(""),
          .countryName = jString(value, "country_name").value_or(""),
          .cityName = jString(value, "city_name").value_or(""),
          .rank = jInt(value, "rank")};
}

json::Json NopayRouteNode::toJson() const {
  return {{"cid", cid ? json::Json(*cid) : json::Json(nullptr)},
          {"label", label},
          {"country", country},
          {"country_name", countryName},
          {"city_name", cityName},
          {"rank", rank ? json::Json(*rank) : json::Json(nullptr)}};
}

namespace detail {

// Wraps the same reading in a shared, immutable node, so that a caller can hold the node by
// pointer and share it without copying.
std::shared_ptr<const NopayRouteNode> readRouteNode(const json::Json& object) {
  return std::make_shared<const NopayRouteNode>(NopayRouteNode::fromJson(object));
}

}  // namespace detail

}  // namespace korvel::app
