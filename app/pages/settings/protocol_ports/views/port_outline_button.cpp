#include "app/pages/settings/protocol_ports/views/port_outline_button.h"

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortOutlineButton::build(ui::BuildContext&) const {
  const ui::Color accent = portToneColor(PortTone::accent);
  return TvFocusRing::create(
      {.borderRadius = 14,
       .child = ui::OutlinedButton::create(
           {.onPressed = props.onPressed,
            .style = {.foregroundColor = ui::Color{0xFFFFFFFF},
                      .borderColor = accent.withOpacity(0.5),
                      .cornerRadius = 14,
                      .padding = ui::EdgeInsets::symmetric({.horizontal = 18, .vertical = 10}),
                      .minHeight = 44},
            .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .children = {ui::Icon::create({.icon = props.icon, .size = 18, .color = accent}),
                                                   ui::SizedBox::create({.width = 8}),
                                                   ui::Text::create({.data = props.label,
                                                                     .style = portTextStyle(14, ui::FontWeight::w600),
                                                                     .maxLines = 1})}})})});
}

}  // namespace korvel::app
