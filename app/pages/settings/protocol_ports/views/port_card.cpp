#include "app/pages/settings/protocol_ports/views/port_card.h"

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortCard::build(ui::BuildContext&) const {
  ui::WidgetList title{
      ui::Icon::create({.icon = props.icon, .size = 20, .color = portToneColor(PortTone::accent)}),
      ui::SizedBox::create({.width = 10}),
      ui::Expanded::create(
          {.child = ui::Text::create({.data = props.title, .style = portTextStyle(15, ui::FontWeight::w600)})})};
  if (props.tag) title.push_back(props.tag);
  ui::WidgetList rows{ui::Row::create({.children = std::move(title)})};
  if (props.content) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(props.content);
  }
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration =
           ui::BoxDecoration{.color = ui::Color{0x0FFFFFFF},
                             .border = ui::Border::all(ui::BorderSide{.color = ui::Color{0x1AFFFFFF}, .width = 1}),
                             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child =
           ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
}

}  // namespace korvel::app
