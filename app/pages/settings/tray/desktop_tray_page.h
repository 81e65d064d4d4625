#pragma once

// DesktopTrayPage: the tray settings screen (route name "Tray Settings"). Switches for the
// icon, close to tray, minimise to tray, start at login and start hidden, each handed to
// DesktopTray::apply as a one-field change; a last switch for connection alerts, saved in
// the notification settings without going to the server. Notes below the switches explain
// why a switch is off (no icon shows, start at login unsupported) and show the tray's last
// error. It rebuilds whenever the tray notifies.
//
//   Navigator::of(context).push(pageRoute(DesktopTrayPage::create({}), {.name = DesktopTrayPage::kRouteName}));

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct DesktopTrayPageProps {
  toolkit::ui::KeyRef key;
};

class DesktopTrayPage final
    : public toolkit::ui::PropsWidget<DesktopTrayPage, toolkit::ui::StatefulWidget, DesktopTrayPageProps> {
 public:
  static constexpr const char* kRouteName = "Tray Settings";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
