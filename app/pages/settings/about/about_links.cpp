/*
 * Derives the about page's display and mail texts: a site address becomes its lower-case host, and
 * contact details become a mailto link.
 */
#include "app/pages/settings/about/about_links.h"

#include "lib/text/percent_encoding.h"
#include "lib/text/url.h"

namespace korvel::app {

std::string aboutSiteHost(const std::string& baseAddress) {
  const std::optional<text::Url> url = text::Url::parse(baseAddress);
  // Also covers an address that parses without a host.
  if (!url || url->host().empty()) return baseAddress;
  return url->hostLower();
}

std::string aboutMailLink(const std::string& address, const std::string& subject, const std::string& greeting) {
  return "mailto:" + address + "?subject=" + text::percentEncodeComponent(subject) +
         "&body=" + text::percentEncodeComponent(greeting + ",");
}

}  // namespace korvel::app
