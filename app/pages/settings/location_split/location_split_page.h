#pragma once

// LocationSplitPage: the editor of the account's location split. Its openers load the
// configuration, the preset catalogue and the account's services and hand them in; the page
// loads nothing itself. It closes with the configuration it saved (written to the backend
// with PUT "/split-tunneling") or with nothing when the user leaves without saving.
//
// This first form shows the configuration's entry service and offers to save it as the
// opener prepared it (an opener switches the split on or off for its service by setting
// `config.entryServiceId` first) or to close; the full editor of rules, destinations and
// application routes takes its place later with the same inputs and result.
//
//   std::optional<LocationSplitConfig> saved = co_await MyNavigator::pushToRight<LocationSplitConfig>(
//       context, LocationSplitPage::kRouteName, LocationSplitPage::create({.config = config, ...}));

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/split_tunnel/traffic_preset.h"
#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/settings/service_settings_result.h"
#include "app/services/split_exits/split_exits.h"
#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct LocationSplitPageProps {
  toolkit::ui::KeyRef key;
  // The scope the opener loaded the data under; none: the one current when saving.
  std::optional<AccountRequestScope> accountScope;
  // The opener's test that its data still belongs to the current session; empty: always.
  CurrencyTest isCurrent;
  // Called with the result of a server settings page opened from this page.
  std::function<void(ServiceSettingsResult)> onServiceSettingsClosed;
  // The service whose settings opened this page; none when opened from elsewhere.
  std::optional<std::string> settingsServiceId;
  LocationSplitConfig config;
  // The configuration's entry as the backend returned it, before the opener changed it.
  std::string savedEntryServiceId;
  ActiveServiceList services;
  std::vector<TrafficPreset> presetLibrary;
  // How long a save and its tunnel restart may take.
  time::Duration applyLimit = std::chrono::seconds(65);
};

class LocationSplitPage final
    : public toolkit::ui::PropsWidget<LocationSplitPage, toolkit::ui::StatefulWidget, LocationSplitPageProps> {
 public:
  static constexpr const char* kRouteName = "Location Split Page";
  static constexpr const char* kEntryKey = "location-split-page-entry";
  static constexpr const char* kSaveKey = "location-split-page-save";
  static constexpr const char* kErrorKey = "location-split-page-error";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
