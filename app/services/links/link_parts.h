#pragma once

// The parts of an incoming link that the link readers look at: whether the text is a link
// at all (a URI with a scheme), whether it points at one of the product's own web hosts,
// its non-empty path segments and its query as a map.
//
//   std::optional<text::Url> url = linkUrl(" https://korvelvpn.test/s/TOKEN ");
//   if (url && isOwnWebLink(*url)) segments = pathSegments(url->path());   // {"s", "TOKEN"}

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/text/url.h"

namespace korvel::app {

// The app's own link scheme.
inline constexpr std::string_view kAppScheme = "korvelvpn";

// The text as a URI with a scheme; none for a bare text (a code, a query) or one that does
// not parse.
std::optional<text::Url> linkUrl(std::string_view text);
// An http or https link whose host is one of the product's own web hosts (user
// information is not looked at here).
bool isOwnWebLink(const text::Url& url);
// The path's segments, percent-decoded, empty ones dropped.
std::vector<std::string> pathSegments(std::string_view path);
// The query's fields percent-decoded with "+" as a space; the last of repeated names wins;
// fields with an empty name are dropped.
std::map<std::string, std::string> queryMap(const std::optional<std::string>& query);

}  // namespace korvel::app
