/*
 * Creates the shared cache on first use and never destroys it, so code running during process exit
 * can still reach it.
 */
#include "app/pages/settings_page/state/account_info_cache.h"

namespace korvel::app {

SettingsAccountInfoCache& SettingsAccountInfoCache::instance() {
  static SettingsAccountInfoCache* cache = new SettingsAccountInfoCache();
  return *cache;
}

}  // namespace korvel::app
