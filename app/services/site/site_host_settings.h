#pragma once

// Build settings: the maker's website domains. A release build passes its own with
// -DKORVEL_PRIMARY_SITE_DOMAIN=... and -DKORVEL_ALTERNATE_SITE_DOMAIN=...; the site-mirror
// domain is the one the API bases use (KORVEL_SITE_MIRROR_DOMAIN). The defaults are test
// values; the local test backend's certificate names the primary ones.

#include <string>

#include "app/services/api_base/api_host_settings.h"

#ifndef KORVEL_PRIMARY_SITE_DOMAIN
#define KORVEL_PRIMARY_SITE_DOMAIN "korvelvpn.test"
#endif
#ifndef KORVEL_ALTERNATE_SITE_DOMAIN
#define KORVEL_ALTERNATE_SITE_DOMAIN "korvel-alt.test"
#endif

namespace korvel::app {

struct SiteHostSettings {
  std::string primaryDomain = KORVEL_PRIMARY_SITE_DOMAIN;
  std::string siteMirrorDomain = KORVEL_SITE_MIRROR_DOMAIN;
  std::string alternateDomain = KORVEL_ALTERNATE_SITE_DOMAIN;
};

}  // namespace korvel::app
