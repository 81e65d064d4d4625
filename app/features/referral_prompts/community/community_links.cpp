/*
 * Tests a link on its parsed parts rather than its raw text, so an own host name that merely
 * appears in the path does not pass.
 */
#include "app/features/referral_prompts/community/community_links.h"

#include "app/services/site/site_endpoint.h"
#include "lib/text/url.h"

namespace korvel::app {

bool isOwnReferralLink(std::string_view link) {
  const std::optional<text::Url> url = text::Url::parse(link);
  if (!url || url->schemeLower() != "https" || !url->hasAuthority() || url->userInfo()) return false;
  if (!SiteEndpoint::isOwnedWebsiteHost(url->host())) return false;
  // The closing slash counts: "/r/ABC" passes, "/referral" does not.
  return url->path().starts_with("/r/");
}

}  // namespace korvel::app
