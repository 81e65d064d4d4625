/*
 * Builds a page as a stack of two layers: a refreshable list that fills it and, over the list's
 * top edge, an app bar with a back button. Nothing is kept between calls, so the caller passes the
 * rows, keys and callbacks again at each build.
 */
#include "app/widgets/refresh_list_page.h"

#include <utility>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

}  // namespace

ui::WidgetPtr buildRefreshListPage(ui::BuildContext& context, RefreshListPageProps props) {
  // One inset serves both the list's top padding and the indicator's edge offset. They must stay
  // equal, or the first row and the refresh spinner would no longer start at the same height below
  // the bar.
  const double top = appBarInset(context);
  ui::WidgetPtr body = ui::RefreshIndicator::create(
      {.onRefresh = std::move(props.onRefresh),
       .edgeOffset = top,
       .color = KorvelPalette::accent,
       .backgroundColor = KorvelPalette::darkSurface,
       .child = ui::ListView::create({.key = keyed(props.listKey),
                                      .padding = ui::EdgeInsets::fromLTRB(props.side, top, props.side, 32),
                                      .children = std::move(props.children)})});
  // Looked up during the build and captured by the button as a plain pointer. It is null when the
  // page is not under a navigator, and a press then does nothing.
  ui::NavigatorState* navigator = ui::Navigator::maybeOf(context);
  ui::WidgetPtr back = PrimaryIconButton::create({.key = keyed(props.backKey),
                                                  .icon = ui::Icons::arrowBack,
                                                  .onPressed = [navigator] {
                                                    if (navigator) navigator->maybePop();
                                                  }});
  // The bar is the later child of the stack, so it is painted over the list; swapping the two
  // would let scrolled rows cover it.
  return PrimaryBackground::create(
      {.key = keyed(props.pageKey),
       .type = BgType::simple,
       .child = ui::Stack::create(
           {.fit = ui::StackFit::expand,
            .children = {std::move(body),
                         ui::Positioned::create(
                             {.left = 0, .top = 0, .right = 0,
                              .child = KorvelAppBar::create(
                                  {.leading = std::move(back),
                                   .title = AppBarTitleText::create({.text = std::move(props.title)})})})}})});
}

}  // namespace korvel::app
