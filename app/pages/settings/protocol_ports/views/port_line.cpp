#include "app/pages/settings/protocol_ports/views/port_line.h"

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortLine::build(ui::BuildContext&) const {
  return ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {
           ui::Icon::create({.icon = props.icon, .size = 18, .color = portToneColor(PortTone::neutral)}),
           ui::SizedBox::create({.width = 10}),
           ui::Expanded::create(
               {.child = ui::Text::create(
                    {.data = props.text, .style = portTextStyle(13, ui::FontWeight::w400, ui::Color{0xCCFFFFFF})})})}});
}

}  // namespace korvel::app
