/*
 * Compares a route with a pattern segment by segment and returns the decoded text of each "{}"
 * place, in order.
 */
#include "testing/backend/service_api/route_pattern.h"

#include "lib/text/percent_encoding.h"

namespace korvel::testing::backend {

namespace {

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  // One leading slash is dropped, but a trailing one counts: "/a/" gives "a" and an empty segment.
  std::size_t at = path.starts_with('/') ? 1 : 0;
  while (at <= path.size()) {
    const std::size_t end = path.find('/', at);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    parts.push_back(path.substr(at, stop - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::vector<std::string>> matchRoute(std::string_view pattern, std::string_view route) {
  const std::vector<std::string_view> want = segments(pattern);
  const std::vector<std::string_view> have = segments(route);
  if (want.size() != have.size()) return std::nullopt;
  std::vector<std::string> captured;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "{}") {
      // A placeholder needs text, so "/external-servers/" does not match "/external-servers/{}".
      if (have[i].empty()) return std::nullopt;
      // Decoded only after the split, so an encoded slash stays inside its segment.
      captured.push_back(text::percentDecode(have[i]));
    } else if (want[i] != have[i]) {
      return std::nullopt;
    }
  }
  return captured;
}

}  // namespace korvel::testing::backend
