#include "app/features/nopay/flow_bc/kit/np_bc_app_bar.h"

#include <utility>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/texts.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr npBcAppBar(ui::IconData icon, std::function<void()> onBack, std::string title,
                         NpBcAppBarOptions options) {
  ui::WidgetPtr leading = PrimaryIconButton::create({.key = std::move(options.leadingKey),
                                                     .icon = icon,
                                                     .onPressed = std::move(onBack),
                                                     .tooltip = options.leadingTooltip.value_or("")});
  return KorvelAppBar::create({.actions = {AppBarTitleText::create({.text = std::move(title)})},
                               .automaticallyImplyLeading = false,
                               .leading = std::move(leading)});
}

}  // namespace korvel::app
