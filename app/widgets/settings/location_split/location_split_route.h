#pragma once

// LocationSplitRoute: what the location split page opens with (the destination
// app_route::locationSplit); it pops with the saved configuration.
//
//   AppRoutes::push<LocationSplitConfig>(context, app_route::locationSplit, LocationSplitRoute{...});

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/location_split_config.h"
#include "app/models/traffic_preset.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/settings/service_settings_result.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct LocationSplitRoute {
  // The scope the opener loaded the data under; none: the one current when the page opens.
  std::optional<AccountRequestScope> accountScope;
  // The opener's test that its data still belongs to the current session; empty: always.
  CurrencyTest isCurrent;
  // Called with the result of a server settings page opened from the page.
  std::function<void(ServiceSettingsResult)> onServiceSettingsClosed;
  // The service whose settings open the page; none when opened from elsewhere.
  std::optional<std::string> settingsServiceId;
  // The configuration to edit.
  LocationSplitConfig config;
  // The configuration's entry as the backend returned it, before the opener changed it.
  std::string savedEntryServiceId;
  ActiveServiceList services;
  std::vector<TrafficPreset> presetLibrary;
  // The bound of a save's configuration-apply attempt.
  time::Duration applyLimit = std::chrono::seconds(65);
};

}  // namespace korvel::app
