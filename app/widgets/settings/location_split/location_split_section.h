#pragma once

// LocationSplitSection: the card of the server settings page that switches the account's
// location split on or off for one service and opens the split editor (key
// "location-split-card"). Under its switch it shows the current scheme as plain lines
// (SplitSchemeLines). Flipping the switch, tapping the row or the routes button loads the
// configuration, the presets and the services and opens the editor (LocationSplitPage) with
// this service set as the entry (switching on), cleared as the entry (switching off), or
// unchanged; the switch changes only once the editor saved. It reports through its two
// callbacks only: `onChanged` after the editor saved, `onResult` with the result of a server
// settings page that the editor opened for an exit service.
//
//   LocationSplitSection::create({
//       .service = service,
//       .onChanged = [weak] { ... note "ip_family_changed" ... },
//       .onResult = [weak](ServiceSettingsResult r) { ... merge r ... },
//   })
//
// openLocationSplitRoutes: opens the split editor without the section (the home screen's
// missing-exit card): reads the configuration, the presets and the services under the scope
// and the check, then pushes the editor; answers what the editor saved, or none (also when
// the check failed on the way). Failed reads reach the caller as exceptions.
//
//   Task<std::optional<LocationSplitConfig>> t = openLocationSplitRoutes(context, check, onResult, scope);
//
// SplitSchemeLines: a scheme as a heading with the entry's place and one row per line, each
// with the exit's mark and where that traffic leaves (key "split-scheme-lines").
//
//   SplitSchemeLines::create({.scheme = exits, .presets = presets})

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/traffic_preset.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/settings/service_settings_result.h"
#include "app/services/split_exits/split_exits.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// Called with the result of a server settings page opened from the split editor.
using ServiceSettingsResultCallback = std::function<void(ServiceSettingsResult)>;

struct LocationSplitSectionProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  // After the editor saved a configuration.
  std::function<void()> onChanged;
  // Handed on to the editor.
  ServiceSettingsResultCallback onResult;
};

class LocationSplitSection final
    : public toolkit::ui::PropsWidget<LocationSplitSection, toolkit::ui::StatefulWidget, LocationSplitSectionProps> {
 public:
  static constexpr const char* kCardKey = "location-split-card";
  static constexpr const char* kRowKey = "location-split-row";
  static constexpr const char* kToggleKey = "location-split-toggle";
  static constexpr const char* kOpenRoutesKey = "location-split-open-routes";
  // The error text's key: this followed by the number of the edit that set it.
  static constexpr const char* kErrorKeyPrefix = "location-split-error-";
  // The editor's time for saving and applying a configuration.
  static constexpr std::chrono::seconds kApplyLimit{65};

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

toolkit::async::Task<std::optional<LocationSplitConfig>> openLocationSplitRoutes(toolkit::ui::BuildContext& context,
                                                                                 CurrencyTest isCurrent,
                                                                                 ServiceSettingsResultCallback onResult,
                                                                                 AccountRequestScope scope);

struct SplitSchemeLinesProps {
  toolkit::ui::KeyRef key;
  SplitExits scheme;
  std::vector<TrafficPreset> presets;
};

class SplitSchemeLines final
    : public toolkit::ui::PropsWidget<SplitSchemeLines, toolkit::ui::StatelessWidget, SplitSchemeLinesProps> {
 public:
  static constexpr const char* kLinesKey = "split-scheme-lines";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
