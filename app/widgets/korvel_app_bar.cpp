#include "app/widgets/korvel_app_bar.h"

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_bar_backdrop.h"
#include "platform/toolkit/ui/material/surfaces/app_bar.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr KorvelAppBar::build(ui::BuildContext& context) const {
  ui::WidgetPtr leading = props.leading;
  if (!leading && props.automaticallyImplyLeading) {
    if (ui::NavigatorState* navigator = ui::Navigator::maybeOf(context); navigator != nullptr && navigator->canPop()) {
      leading = PrimaryIconButton::create({.icon = ui::Icons::arrowBack, .onPressed = [navigator] {
                                             navigator->maybePop();
                                           }});
    }
  }
  if (leading && props.leadingWidth) {
    leading = ui::SizedBox::create({.width = *props.leadingWidth, .child = std::move(leading)});
  }
  // The bar stands below the screen's top safe-area inset (in TV mode the frame's overscan
  // margin among it); its backdrop reaches up behind that inset, so the page background
  // runs on unbroken to the screen's edge.
  const double top = ui::MediaQuery::paddingOf(context).top;
  return ui::SizedBox::create({
      .height = top + kHeight,
      .child = ui::Stack::create({
          .fit = ui::StackFit::expand,
          .children = {KorvelBarBackdrop::create({.backdropColor = props.backdropColor, .scrolledUnder = props.scrolledUnder}),
                       ui::Padding::create({.padding = ui::EdgeInsets::only({.top = top}),
                                            .child = ui::AppBar::create({.leading = std::move(leading),
                                                                         .title = props.title,
                                                                         .actions = props.actions,
                                                                         .centerTitle = props.centerTitle.value_or(true),
                                                                         .backgroundColor = ui::Colors::transparent,
                                                                         .foregroundColor = props.foregroundColor.value_or(ui::Colors::white),
                                                                         .height = kHeight})})},
      }),
  });
}

double appBarInset(ui::BuildContext& context, double extra) {
  return ui::MediaQuery::paddingOf(context).top + KorvelAppBar::kHeight + extra;
}

}  // namespace korvel::app
