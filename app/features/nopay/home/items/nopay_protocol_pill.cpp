#include "app/features/nopay/home/items/nopay_protocol_pill.h"

#include <string>
#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr NopayProtocolPill::build(ui::BuildContext&) const {
  ui::WidgetList line;
  if (props.busy) {
    line.push_back(ui::SizedBox::create(
        {.key = ui::ValueKey<std::string>::make(kBusyKey),
         .width = 12,
         .height = 12,
         .child = ui::CircularProgressIndicator::create({.color = KorvelPalette::caption, .strokeWidth = 1.5, .size = 12})}));
    line.push_back(ui::SizedBox::create({.width = 6}));
  }
  // The protocol's name is a product word; it reads the same in every language.
  line.push_back(ui::Text::create(
      {.data = "DRAXO",
       .style = ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 12, .fontWeight = ui::FontWeight::w600}}));
  return pressable({.onPressed = props.onTap, .ringRadius = 14},
                   ui::Container::create(
                       {.key = ui::ValueKey<std::string>::make(kKey),
                        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 5})),
                        .decoration = ui::BoxDecoration{
                            .color = KorvelPalette::darkSurface,
                            .border = ui::Border::all(ui::BorderSide{.color = ui::Color(0xFF26344F), .width = 1}),
                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
                        .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(line)})}));
}

}  // namespace korvel::app
