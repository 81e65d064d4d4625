/*
 * Builds a pill as one row inside a decorated container. The slot supplies the texts and the fixed
 * state, while highlight and size come from the caller, so colour and size vary independently.
 * Nothing is kept between builds; the whole look is derived from props.
 */
#include "app/pages/settings/protocol_ports/views/port_pill.h"

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortPill::build(ui::BuildContext&) const {
  const PortSlot& slot = props.slot;
  const ui::Color accent = portToneColor(PortTone::accent);
  const double portSize = props.large ? 17 : 12.5;
  const double protoSize = props.large ? 13 : 10.5;
  // Fixed is tested before highlight, so a slot that is both keeps the dimmed transport label,
  // though its face and border still turn accent.
  const ui::Color protoColor = slot.fixed ? ui::Color{0x80FFFFFF} : props.highlight ? accent : ui::Color{0xB3FFFFFF};
  ui::WidgetList parts;
  // The lock and its gap are added together, so an unfixed pill has no empty space at its start.
  if (slot.fixed) {
    parts.push_back(
        ui::Icon::create({.icon = AppIcons::lock, .size = props.large ? 15.0 : 11.0, .color = ui::Color{0x99FFFFFF}}));
    parts.push_back(ui::SizedBox::create({.width = 4}));
  }
  parts.push_back(ui::Text::create(
      {.data = slot.portLabel(), .style = portTextStyle(portSize, ui::FontWeight::w700), .maxLines = 1}));
  parts.push_back(ui::SizedBox::create({.width = 5}));
  parts.push_back(ui::Text::create(
      {.data = slot.protoLabel(), .style = portTextStyle(protoSize, ui::FontWeight::w500, protoColor), .maxLines = 1}));
  // The min-sized row keeps the pill as wide as its parts plus 14 or 8 of padding on each side.
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(props.large ? ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 8})
                                                     : ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3})),
       .decoration =
           ui::BoxDecoration{
               .color = props.highlight ? accent.withOpacity(0.16) : ui::Color{0x14FFFFFF},
               .border = ui::Border::all(ui::BorderSide{
                   .color = props.highlight ? accent.withOpacity(0.55) : ui::Color{0x1FFFFFFF}, .width = 1}),
               .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(props.large ? 12 : 8))},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(parts)})});
}

}  // namespace korvel::app
