/*
 * Stacks three plain blocks of fixed height to hold the place of a result that is not there yet;
 * nothing in it depends on the props or the context.
 */
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_result_skeleton.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

// Sets no width of its own: the stretching column below gives it one.
ui::WidgetPtr block(double height) {
  return ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = kFaint,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .height = height});
}

}  // namespace

ui::WidgetPtr NopayResultSkeleton::build(ui::BuildContext&) const {
  // The heights add up to 112 + 10 + 86 + 10 + 86 = 304.
  return ui::Column::create({
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = {block(112), ui::SizedBox::create({.height = 10}), block(86),
                                          ui::SizedBox::create({.height = 10}), block(86)}});
}

}  // namespace korvel::app
