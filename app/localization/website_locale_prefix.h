#pragma once

// The web site's path prefix for a language: the primary subtag (lower-cased, before the
// first "-" or "_"); "zh" gives "/cn", "en" the empty text, another of the app's languages
// "/" and the subtag, anything else the empty text.
//
//   SiteEndpoint::url(websiteLocalePrefix("de-AT") + "/account-page/active-services");  // "/de/..."

#include <string>
#include <string_view>

namespace korvel::app {

std::string websiteLocalePrefix(std::string_view languageCode);

}  // namespace korvel::app
