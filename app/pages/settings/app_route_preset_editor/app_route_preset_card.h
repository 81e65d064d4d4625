#pragma once

// AppRoutePresetCard: one application route preset on the location split page: a caption row
// (desktop icon, "app_routes_flow", a close button that deletes), a title row (applications
// icon, the preset's name, an edit button), chips for the first four programs with their icons
// and labels (a last chip "app_routes_more" with the number of the others), then the opener's
// trailing control (the preset's destination field). The card's key is the preset id; the
// buttons' keys are "delete-" and "edit-" followed by it. An action left empty disables its
// button (the opener passes none while it saves).

#include <functional>

#include "app/models/app_route_preset.h"
#include "app/services/installed_apps/installed_apps.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct AppRoutePresetCardProps {
  AppRoutePreset preset;
  toolkit::ui::WidgetPtr trailing;
  std::function<void()> onEdit;
  std::function<void()> onDelete;
  // Icons by program key; empty: the process's installed-programs list.
  LoadAppIcon loadIcon;
};

class AppRoutePresetCard final
    : public toolkit::ui::StatelessWidget {
 public:
  static constexpr const char* kDeleteKeyPrefix = "delete-";
  static constexpr const char* kEditKeyPrefix = "edit-";
  static constexpr std::size_t kChipLimit = 4;

  explicit AppRoutePresetCard(AppRoutePresetCardProps p);
  static std::shared_ptr<const AppRoutePresetCard> create(AppRoutePresetCardProps p) {
    return std::make_shared<const AppRoutePresetCard>(std::move(p));
  }
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  const AppRoutePresetCardProps props;
};

}  // namespace korvel::app
