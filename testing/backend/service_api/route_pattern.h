#pragma once

// Route patterns of the service API's computed routes: segments separated by "/", where a
// segment "{}" takes any one non-empty segment of the route and hands it back.
//
//   matchRoute("/services/{}/entry-cities", "/services/42/entry-cities") == {"42"}
//   matchRoute("/services/{}/entry-cities", "/services/42") == none

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::testing::backend {

// The captured segments, percent-decoded, in order; none when the route does not match.
std::optional<std::vector<std::string>> matchRoute(std::string_view pattern, std::string_view route);

}  // namespace korvel::testing::backend
