/*
 * Builds the keys, centred texts and bordered billing cards the delete-account page is assembled
 * from, as free functions that keep no state between calls.
 */
#include "app/pages/delete_account/delete_account_parts.h"

#include <utility>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The key compares by its string, so a separate call with the same name gives an equal key and
// finds the same control.
ui::KeyRef deletionKey(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr deletionText(std::string data, ui::Color color, double size, ui::FontWeight weight, ui::KeyRef key) {
  return ui::Text::create({.key = std::move(key),
                           .data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .textAlign = ui::TextAlign::center});
}

// Takes the parts by value so that the texts and the handler can be moved into the widgets; the
// two key strings are only read, which keeps parts.key usable for the container at the end.
ui::WidgetPtr billingCard(BillingCardParts parts) {
  ui::WidgetList children = {ui::Text::create({.data = std::move(parts.text),
                                               .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14}})};
  // The link key alone decides whether there is a link: when it is empty, a label or handler that
  // was passed is dropped with the rest of the parts.
  if (!parts.linkKey.empty()) {
    children.push_back(ui::SizedBox::create({.height = 6}));
    children.push_back(UnderTextButton::create(
        {.key = deletionKey(parts.linkKey), .label = std::move(parts.linkLabel), .onPressed = std::move(parts.onLink)}));
  }
  return ui::Container::create(
      {.key = deletionKey(parts.key),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12}),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = ui::Color(0x33FFFFFF)}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .margin = ui::EdgeInsets::only({.bottom = 10}),
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(children)})});
}

}  // namespace korvel::app
