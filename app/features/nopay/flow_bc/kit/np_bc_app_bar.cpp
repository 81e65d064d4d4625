/*
 * Puts together the shared app bar from a key-bearing icon button that calls onBack and a title
 * that travels as the bar's single action.
 */
#include "app/features/nopay/flow_bc/kit/np_bc_app_bar.h"

#include <utility>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Nothing here touches a navigator: what going back means is left to onBack. The arguments come by
// value because they are moved into the widgets.
ui::WidgetPtr npBcAppBar(ui::IconData icon, std::function<void()> onBack, std::string title,
                         NpBcAppBarOptions options) {
  // The key goes on the button itself, so a lookup by leadingKey finds the tappable control and
  // not the whole bar.
  ui::WidgetPtr leading = PrimaryIconButton::create({.key = std::move(options.leadingKey),
                                                     .icon = icon,
                                                     .onPressed = std::move(onBack),
                                                     .tooltip = options.leadingTooltip.value_or("")});
  // The title stands at the bar's end, clear of the window's edge.
  ui::WidgetPtr titleText = ui::Padding::create(
      {.padding = ui::EdgeInsetsDirectional::only({.end = 16}), .child = AppBarTitleText::create({.text = std::move(title)})});
  return KorvelAppBar::create({.actions = {std::move(titleText)},
                               .automaticallyImplyLeading = false,
                               .leading = std::move(leading)});
}

}  // namespace korvel::app
