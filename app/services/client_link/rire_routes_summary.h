#pragma once

// RireRoutesSummary: which routes a service's outside-client link offers, read from the link
// answer's "routes_summary" object: "entry_cities" (codes trimmed and lower-cased),
// "exit_countries" (codes trimmed and upper-cased), blank entries dropped, absent or null
// giving an empty list; "total_routes" an integer, without a usable one the entry cities
// times the exit countries when both are listed, else the number of exit countries.
//
//   RireRoutesSummary s = RireRoutesSummary::fromJson(
//       {{"entry_cities", {" MOW", "led"}}, {"exit_countries", {"de", "nl", "fi"}}});
//   s.totalRoutes == 6;
//
// A list member that is present and neither null nor a list throws RireLinkFormatException.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct RireRoutesSummary {
  std::vector<std::string> entryCities;
  std::vector<std::string> exitCountries;
  std::int64_t totalRoutes = 0;

  static RireRoutesSummary fromJson(const json::Json& object);
  json::Json toJson() const;

  friend bool operator==(const RireRoutesSummary&, const RireRoutesSummary&) = default;
};

}  // namespace korvel::app
