#include "app/pages/settings/protocol_ports/views/port_dot.h"

#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortDot::build(ui::BuildContext&) const {
  return ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = portToneColor(PortTone::warning), .shape = ui::BoxShape::circle},
       .width = 8,
       .height = 8});
}

}  // namespace korvel::app
