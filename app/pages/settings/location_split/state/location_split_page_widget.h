#pragma once

// LocationSplitPage: the editor of the account's location split. Its openers load the
// configuration (GET "/split-tunneling"), the preset catalogue ("/split-tunneling/presets")
// and the account's services and hand them in; the page loads nothing from the backend
// itself. It closes with the configuration it saved, or with nothing when the user leaves.
//
//   std::optional<LocationSplitConfig> saved = co_await MyNavigator::pushToRight<LocationSplitConfig>(
//       context, LocationSplitPage::kRouteName, LocationSplitPage::create({.config = config, ...}));
//
// The widget lives here, beside its one State (LocationSplitPageState), so that the state's
// folder needs nothing of the page's top folder; openers include
// app/pages/settings/location_split/location_split_page.h.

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
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct LocationSplitPageProps {
  toolkit::ui::KeyRef key;
  // The scope the opener loaded the data under; none: the one current when the page opens.
  std::optional<AccountRequestScope> accountScope;
  // The opener's test that its data still belongs to the current session; empty: always.
  CurrencyTest isCurrent;
  // Called with the result of a server settings page opened from this page.
  std::function<void(ServiceSettingsResult)> onServiceSettingsClosed;
  // The service whose settings opened this page; none when opened from elsewhere.
  std::optional<std::string> settingsServiceId;
  // The configuration to edit (the page works on its own copy, LocationSplitPageState::c).
  LocationSplitConfig config;
  // The configuration's entry as the backend returned it, before the opener changed it.
  std::string savedEntryServiceId;
  ActiveServiceList services;
  std::vector<TrafficPreset> presetLibrary;
  // The bound of a save's configuration-apply attempt (the controller's own bound caps it).
  time::Duration applyLimit = std::chrono::seconds(65);
};

class LocationSplitPage final
    : public toolkit::ui::PropsWidget<LocationSplitPage, toolkit::ui::StatefulWidget, LocationSplitPageProps> {
 public:
  static constexpr const char* kRouteName = "Location Split Page";
  // The main button (save, or reconnect after a failed reconnect) and the footer's error
  // text (a BodySimpleText): the keys the openers' tests find them by.
  static constexpr const char* kSaveKey = "location-split-page-save";
  static constexpr const char* kErrorKey = "location-split-page-error";
  // The entry card's destination field.
  static constexpr const char* kEntryKey = "location-split-page-entry";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
