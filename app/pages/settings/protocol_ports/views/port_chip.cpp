#include "app/pages/settings/protocol_ports/views/port_chip.h"

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortChip::build(ui::BuildContext&) const {
  const ui::Color blue{0xFF3D7BFF};
  const bool selected = props.selected;
  return TvFocusRing::create(
      {.borderRadius = 10,
       .child = ui::TextButton::create(
           {.onPressed = props.onPressed,
            .style = {.backgroundColor = selected ? blue.withOpacity(0.22) : ui::Color{0x12FFFFFF},
                      .foregroundColor = ui::Color{0xFFFFFFFF},
                      .borderColor = selected ? blue : ui::Color{0x24FFFFFF},
                      .cornerRadius = 10,
                      .padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 6}),
                      .minHeight = 34},
            .child = ui::Text::create({.data = props.label,
                                       .style = portTextStyle(13, ui::FontWeight::w600,
                                                              selected ? ui::Color{0xFFFFFFFF} : ui::Color{0xCCFFFFFF}),
                                       .maxLines = 1})})});
}

}  // namespace korvel::app
