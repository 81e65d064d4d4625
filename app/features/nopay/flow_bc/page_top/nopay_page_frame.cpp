/*
 * Nests a page's children, from the inside out, in a column, a width limit, a scroll view, the
 * safe area, the coloured ground and a pop scope. The frame takes over the child list and the back
 * action, and leaves it to that action to close the page.
 */
#include "app/features/nopay/flow_bc/page_top/nopay_page_frame.h"

#include <utility>

#include "app/features/nopay/flow_bc/page_top/nopay_page_look.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr nopayPageFrame(ui::KeyRef key, std::function<void()> onBack, ui::WidgetList children) {
  // The column shrinks to its children because a scroll view sets no height for it to fill.
  // Stretch gives each child the full column width.
  ui::WidgetPtr column = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                             .children = std::move(children)});
  // The limit applies inside the side padding. Without safe-area insets a 400 wide window leaves
  // 400 - 40 = 360 for the column, while an 1100 wide one leaves 1060, so the column stops at 480
  // and is centred.
  ui::WidgetPtr scrolled = ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 12, 20, 28)),
       .child = ui::Center::create(
           {.child = ui::ConstrainedBox::create({.constraints = ui::BoxConstraints{.maxWidth = NopayPageLook::kMaxWidth},
                                                 .child = std::move(column)})})});
  // The coloured container lies outside the safe area, so the ground also fills the strips behind
  // the system bars.
  return ui::PopScope::create({.canPop = false,
                               .onPopInvoked =
                                   [onBack = std::move(onBack)](bool didPop) {
                                     // With didPop true the route has already gone, and running
                                     // the action then would close a second time. An empty onBack
                                     // makes the back action do nothing; calling it unchecked
                                     // would throw.
                                     if (!didPop && onBack) onBack();
                                   },
                               .child = ui::Container::create({.key = std::move(key),
                                                               .color = NopayPageLook::ground,
                                                               .child = ui::SafeArea::create({.child = std::move(scrolled)})})});
}

}  // namespace korvel::app
