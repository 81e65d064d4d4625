/*
 * Lays out one benefit as a fixed-size icon, a gap and a label in the shared part style.
 */
#include "app/widgets/checkout/page_parts/premium_benefit.h"

#include "app/widgets/asset_image.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PremiumBenefit::build(ui::BuildContext& context) const {
  // Expanded limits the label to the width left after the 18-wide icon and the 10-wide gap, so a
  // long label wraps instead of overflowing the row.
  return ui::Row::create(
      {.key = props.key,
       .children = {assetImage(context, props.icon, {.width = 18, .height = 18}), ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create(
                        {.child = ui::Text::create({.data = props.label, .style = partText(KorvelPalette::white, 14)})})}});
}

}  // namespace korvel::app
