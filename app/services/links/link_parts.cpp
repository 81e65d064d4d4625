#include "app/services/links/link_parts.h"

#include "app/services/site/site_endpoint.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/split.h"

namespace korvel::app {

std::optional<text::Url> linkUrl(std::string_view text) {
  if (text::urlScheme(text).empty()) return std::nullopt;
  return text::Url::parse(text);
}

bool isOwnWebLink(const text::Url& url) {
  const std::string& scheme = url.schemeLower();
  return (scheme == "https" || scheme == "http") && url.hasAuthority() && SiteEndpoint::isOwnedWebsiteHost(url.hostLower());
}

std::vector<std::string> pathSegments(std::string_view path) {
  std::vector<std::string> out;
  for (const std::string_view part : text::split(path, '/')) {
    if (!part.empty()) out.push_back(text::percentDecode(part));
  }
  return out;
}

std::map<std::string, std::string> queryMap(const std::optional<std::string>& query) {
  std::map<std::string, std::string> out;
  if (!query) return out;
  for (auto& [name, value] : text::formFields(*query)) {
    if (!name.empty()) out[std::move(name)] = std::move(value);
  }
  return out;
}

}  // namespace korvel::app
