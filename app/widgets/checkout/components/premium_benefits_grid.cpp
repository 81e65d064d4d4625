/*
 * Lays the items out by walking the list in steps of two and turning each step into a row of a
 * column. An empty list gives an empty column.
 */
#include "app/widgets/checkout/components/premium_benefits_grid.h"

#include <utility>

#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PremiumBenefitsGrid::build(ui::BuildContext& context) const {
  (void)context;
  ui::WidgetList rows;
  // With three items, i = 0 makes a row of items 0 and 1, and i = 2 adds a gap and then a row
  // holding item 2 alone. Putting the gap before each row but the first leaves none at the end.
  for (std::size_t i = 0; i < props.items.size(); i += 2) {
    if (i > 0) rows.push_back(ui::SizedBox::create({.height = kGap}));
    ui::WidgetList cells{ui::Expanded::create({.child = props.items[i]})};
    if (i + 1 < props.items.size()) {
      cells.push_back(ui::SizedBox::create({.width = kGap}));
      cells.push_back(ui::Expanded::create({.child = props.items[i + 1]}));
    }
    rows.push_back(ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(cells)}));
  }
  return ui::Column::create({
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(rows)});
}

}  // namespace korvel::app
