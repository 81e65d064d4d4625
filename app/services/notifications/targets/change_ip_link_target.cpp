#include <string>
#include <vector>

#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/targets/service_id_text.h"
#include "app/services/site/site_endpoint.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"

namespace korvel::app {

std::optional<std::string> change_ip_target::changeIpLinkTarget(std::string_view link) {
  if (link.size() > kMaxChangeIpLinkLength) return std::nullopt;
  const std::optional<text::Url> url = text::Url::parse(text::trim(link));
  if (!url || (url->schemeLower() != "https" && url->schemeLower() != "http")) return std::nullopt;
  if (!url->hasAuthority() || url->userInfo() || !SiteEndpoint::isOwnedWebsiteHost(url->hostLower())) {
    return std::nullopt;
  }
  std::vector<std::string_view> segments = text::split(url->path(), '/');
  while (!segments.empty() && segments.back().empty()) segments.pop_back();  // a trailing "/"
  if (segments.size() < 2 || segments[segments.size() - 2] != "account-page" || segments.back() != "active-services") {
    return std::nullopt;
  }
  if (!url->query()) return std::nullopt;
  for (const auto& [name, value] : text::queryFields(*url->query())) {
    if (name != "change_ip") continue;
    const std::string target(text::trimUnicodeSpace(value));
    if (target == "auto" || isPayloadServiceId(target)) return target;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace korvel::app
