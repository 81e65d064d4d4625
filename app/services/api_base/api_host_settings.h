#pragma once

// Build settings: the backend's built-in API hosts and mirror domains. A release build
// passes its own with -DKORVEL_PRIMARY_API_HOST=... and the like; the defaults are the
// test values the local test backend answers for.

#include <string>

#ifndef KORVEL_PRIMARY_API_HOST
#define KORVEL_PRIMARY_API_HOST "api.korvelvpn.test"
#endif
#ifndef KORVEL_FALLBACK_API_HOST
#define KORVEL_FALLBACK_API_HOST "api.korvel-backup.test"
#endif
#ifndef KORVEL_FALLBACK_API_DOMAIN
#define KORVEL_FALLBACK_API_DOMAIN "korvel-backup.test"
#endif
#ifndef KORVEL_SITE_MIRROR_DOMAIN
#define KORVEL_SITE_MIRROR_DOMAIN "korvel-mirror.test"
#endif

namespace korvel::app {

struct ApiHostSettings {
  std::string primaryHost = KORVEL_PRIMARY_API_HOST;
  std::string fallbackHost = KORVEL_FALLBACK_API_HOST;
  std::string fallbackDomain = KORVEL_FALLBACK_API_DOMAIN;
  std::string siteMirrorDomain = KORVEL_SITE_MIRROR_DOMAIN;
};

}  // namespace korvel::app
