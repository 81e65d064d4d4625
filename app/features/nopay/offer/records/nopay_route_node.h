#pragma once

// NopayRouteNode: one end (entry or exit) of a tested route as the backend names it: the
// candidate's city id, a label, and the country and city it stands in.
//
//   NopayRouteNode exit = NopayRouteNode::fromJson(window["exit"]);
//   if (exit.cid) reuse(*exit.cid);

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct NopayRouteNode {
  std::optional<std::string> cid;
  std::string label;
  std::string country;
  std::string countryName;
  std::string cityName;
  std::optional<std::int64_t> rank;

  // A member of another type counts as absent; anything but an object reads as the empty node.
  static NopayRouteNode fromJson(const json::Json& value);
  // All six keys in this order: "cid", "label", "country", "country_name", "city_name", "rank"
  // (cid and rank null when absent).
  json::Json toJson() const;

  friend bool operator==(const NopayRouteNode&, const NopayRouteNode&) = default;
};

}  // namespace korvel::app
