/*
 * Lays out the header row from fixed parts, the tinted icon tile and the gaps, around a title that
 * absorbs the width left over.
 */
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_header.h"

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr NopaySheetHeader::build(ui::BuildContext&) const {
  // In a row 360 wide without a trailing element the title gets 360 - 40 - 12 = 308. It has no
  // line limit, so a longer title wraps and makes the row taller.
  ui::WidgetList row = {
      ui::Container::create({
          .alignment = ui::AlignmentGeometry(ui::Alignment::center),
          .decoration = ui::BoxDecoration{.color = props.accent.withOpacity(kTileOpacity),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
          .width = kTile,
          .height = kTile,
          .child = ui::Icon::create({.icon = props.icon, .size = 22, .color = props.accent}),
      }),
      ui::SizedBox::create({.width = 12}),
      ui::Expanded::create({.child = ui::Text::create(
                                {.data = props.title, .style = nopaySheetFace(18, NopaySheetLook::white, ui::FontWeight::w700)})}),
  };
  // The gap is added only together with the element, so a header without one lets its title run to
  // the row's end.
  if (props.trailing) {
    row.push_back(ui::SizedBox::create({.width = 8}));
    row.push_back(props.trailing);
  }
  return ui::Row::create({.key = props.key, .children = std::move(row)});
}

}  // namespace korvel::app
