// The home screen's layout.

#include "app/pages/home/state/home_page_state.h"
#include "app/widgets/indicators.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr HomePageState::build(ui::BuildContext&) {
  // The home screen's own background: the circle style.
  return PrimaryBackground::create(
      {.type = BgType::circle, .child = ui::Center::create({.child = AppLogo::create({.height = 64})})});
}

}  // namespace korvel::app
