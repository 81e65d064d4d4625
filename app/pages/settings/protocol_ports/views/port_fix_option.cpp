#include "app/pages/settings/protocol_ports/views/port_fix_option.h"

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortFixOption::build(ui::BuildContext&) const {
  const ui::Color blue{0xFF3D7BFF};
  const bool selected = props.selected;
  return TvFocusRing::create(
      {.borderRadius = 14,
       .child = ui::TextButton::create(
           {.onPressed = props.onPressed,
            .style = {.backgroundColor = selected ? blue.withOpacity(0.16) : ui::Color{0x0DFFFFFF},
                      .foregroundColor = ui::Color{0xFFFFFFFF},
                      .borderColor = selected ? blue : ui::Color{0x1AFFFFFF},
                      .cornerRadius = 14,
                      .padding = ui::EdgeInsets::all(12)},
            .child = ui::Row::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                 .children = {
                     ui::Icon::create({.icon = selected ? AppIcons::radioChecked : AppIcons::radioUnchecked,
                                       .size = 20,
                                       .color = selected ? blue : ui::Color{0x80FFFFFF}}),
                     ui::SizedBox::create({.width = 10}),
                     ui::Icon::create({.icon = props.icon, .size = 20, .color = portToneColor(PortTone::accent)}),
                     ui::SizedBox::create({.width = 10}),
                     ui::Expanded::create(
                         {.child = ui::Column::create(
                              {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                               .children = {
                                   ui::Text::create(
                                       {.data = props.title, .style = portTextStyle(14, ui::FontWeight::w600)}),
                                   ui::SizedBox::create({.height = 2}),
                                   ui::Text::create({.data = props.body,
                                                     .style = portTextStyle(12.5, ui::FontWeight::w400,
                                                                            ui::Color{0xB3FFFFFF})})}})})}})})});
}

}  // namespace korvel::app
