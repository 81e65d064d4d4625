#pragma once

// AppRouteIcon: a program's icon in a square of `size` pixels. While the icon loads, and when
// the program has none, a generic application icon at 0.8 of the size in a muted colour;
// otherwise the image at the full size with corners rounded by 0.22 of the size (the old image
// stays while a new key's icon loads).
//
//   AppRouteIcon::create({.programKey = key, .size = 36})   // icons from the installed-programs list

#include <string>

#include "app/services/installed_apps/installed_apps.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct AppRouteIconProps {
  toolkit::ui::KeyRef key;
  std::string programKey;
  double size = 36;
  // Icons by program key; empty: the process's installed-programs list (cached per key).
  LoadAppIcon loadIcon;
};

class AppRouteIcon final
    : public toolkit::ui::PropsWidget<AppRouteIcon, toolkit::ui::StatefulWidget, AppRouteIconProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
