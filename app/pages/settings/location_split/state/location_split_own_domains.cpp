// The system's own domains that a location split block rule must not cover: the web
// domain, the API domain, the tunnel core's domain and the alternate web domain. They are
// build settings (a release passes its own with -DKORVEL_...); the defaults are the test
// values the local test backend answers for.

#include <string>
#include <vector>

#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/api_base/api_host_settings.h"
#include "app/services/site/site_host_settings.h"
#include "lib/text/ascii_case.h"

#ifndef KORVEL_CORE_DOMAIN
#define KORVEL_CORE_DOMAIN "core.korvelvpn.test"
#endif

namespace korvel::app {

const std::vector<std::string>& locationSplitOwnDomains() {
  static const std::vector<std::string> domains = [] {
    const SiteHostSettings site;
    const ApiHostSettings api;
    return std::vector<std::string>{text::asciiLower(site.primaryDomain), text::asciiLower(api.primaryHost),
                                    text::asciiLower(KORVEL_CORE_DOMAIN), text::asciiLower(site.alternateDomain)};
  }();
  return domains;
}

}  // namespace korvel::app
