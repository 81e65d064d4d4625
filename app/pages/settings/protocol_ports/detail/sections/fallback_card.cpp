/*
 * Shows a list of fallback port numbers as UDP pills above a short note, with no action attached.
 */
#include "app/pages/settings/protocol_ports/detail/sections/fallback_card.h"

#include "app/pages/settings/protocol_ports/views/port_card.h"
#include "app/pages/settings/protocol_ports/views/port_pill.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The list is taken as it is: order and duplicates are kept, and an empty one still gives a card
// with the title and the note. Whether to show the card at all is up to the caller.
ui::WidgetPtr fallbackCard(const std::vector<int>& fallback, const toolkit::l10n::Localizations& texts) {
  ui::WidgetList pills;
  for (int port : fallback) {
    // Setting `end` to the port itself marks a single port, as slotCards reads a slot as a range
    // only when port < end. The list carries bare numbers, so UDP is set here for each of them.
    pills.push_back(PortPill::create({.slot = PortSlot{.port = port, .end = port, .protos = {PortProto::udp}}}));
  }
  return PortCard::create({
      .key = ui::ValueKey<std::string>::make("fallback-ports"),
      .icon = AppIcons::alternateRoute,
      .title = texts.tr("ports_fallback_title"),
      .content = ui::Column::create(
          {.mainAxisSize = ui::MainAxisSize::min,
           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
           .children = {ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(pills)}),
                        ui::SizedBox::create({.height = 10}),
                        ui::Text::create({.data = texts.tr("ports_fallback_body"),
                                          .style = portTextStyle(12, ui::FontWeight::w400, ui::Color(0xFF8A97B3))})}}),
  });
}

}  // namespace korvel::app
