/*
 * Lays out an optional spinner and a one-line text in a row, inside a container tinted from the
 * same colour, so changing that one colour recolours spinner, text and face together.
 */
#include "app/pages/settings/protocol_ports/views/port_tag.h"

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortTag::build(ui::BuildContext&) const {
  ui::WidgetList parts;
  // Spinner and gap are added as a pair; without busy the text starts right after the 7 of
  // padding.
  if (props.busy) {
    parts.push_back(ui::SizedBox::create(
        {.width = 11,
         .height = 11,
         .child = ui::CircularProgressIndicator::create({.color = props.color, .strokeWidth = 1.6, .size = 11})}));
    parts.push_back(ui::SizedBox::create({.width = 5}));
  }
  parts.push_back(ui::Text::create(
      {.data = props.text, .style = portTextStyle(10.5, ui::FontWeight::w600, props.color), .maxLines = 1}));
  // The face is the text's colour at 0.14 opacity, and the min-sized row lets the tag shrink to
  // its content.
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 7, .vertical = 3})),
       .decoration = ui::BoxDecoration{.color = props.color.withOpacity(0.14),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(6))},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(parts)})});
}

}  // namespace korvel::app
