#pragma once

// AppRoutePresetEditorPage: builds a new application route preset or edits one: a name, a mode
// ("bypass": the picked programs go around the tunnel; "allowlist": only they leave through
// the allowlist destination; none: the route stays as it was) and the programs, picked from
// the installed programs of this computer. It stores nothing: it closes with the finished
// preset (done) or with nothing (back), and its opener applies the result.
//
//   std::optional<AppRoutePreset> edited = co_await MyNavigator::push<AppRoutePreset>(
//       context, AppRoutePresetEditorPage::kRouteName,
//       AppRoutePresetEditorPage::create({.preset = preset, .allowlistDestination = exitId,
//                                          .takenBy = heldByOthers, .newId = "app:" + micros}));
//
// The installed programs are read once when the page starts (an error reads as none); the
// system's own key is never listed. Programs picked when the page opened stay at the top of
// the list for the life of the page, those of the preset that are not installed as made-up
// rows marked not installed; the search keeps rows whose label or key holds the text.

#include <map>
#include <optional>
#include <string>

#include "app/models/app_route_preset.h"
#include "app/services/installed_apps/installed_apps.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct AppRoutePresetEditorPageProps {
  toolkit::ui::KeyRef key;
  // The preset to edit; none for a new one.
  std::optional<AppRoutePreset> preset;
  // The destination of a preset in the mode "allowlist" (an exit service id; empty: none).
  std::string allowlistDestination;
  // The mode to start with ("allowlist", "bypass"); none: the preset's own.
  std::optional<std::string> initialMode;
  // Program key -> name of another preset of the account that already holds it.
  std::map<std::string, std::string> takenBy;
  // The id a new preset gets ("app:" and the time in microseconds, made by the opener).
  std::string newId;
  // The installed programs and a program's icon; empty: the process's installed-programs list.
  LoadInstalledApps loadApps;
  LoadAppIcon loadIcon;
  // The system's own program key, never offered.
  std::string ownAppKey = "app.korvelvpn";
};

class AppRoutePresetEditorPage final
    : public toolkit::ui::PropsWidget<AppRoutePresetEditorPage, toolkit::ui::StatefulWidget,
                                      AppRoutePresetEditorPageProps> {
 public:
  static constexpr const char* kRouteName = "App Route Preset Editor Page";
  // Control keys.
  static constexpr const char* kNameKey = "app-routes-name";
  static constexpr const char* kBypassKey = "app-routes-mode-bypass";
  static constexpr const char* kAllowlistKey = "app-routes-mode-allowlist";
  static constexpr const char* kSearchKey = "app-routes-search";
  static constexpr const char* kDoneKey = "app-routes-done";
  // A program's row: this prefix and the program key.
  static constexpr const char* kItemKeyPrefix = "app-routes-item-";
  // The note under the list while done was pressed with nothing picked.
  static constexpr const char* kPickRequiredKey = "app-routes-pick-required";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
