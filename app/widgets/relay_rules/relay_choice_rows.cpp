/*
 * Builds radio-style rows that hold no selection themselves: the caller passes in what is selected
 * and gets taps through a callback. The destination list is made from the same single row, with an
 * empty optional standing for direct and a service id for the others. For a mark to move, the
 * caller must store the new value and build the rows again.
 */
#include "app/widgets/relay_rules/relay_choice_rows.h"

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

}  // namespace

// Takes the options by value so that the strings, key and callback can be moved into the widgets.
// The selected flag is read several times along the way and drives the title's weight, the
// background, the icon and its colour.
ui::WidgetPtr relayChoiceRow(RelayChoiceRowOptions options) {
  ui::WidgetList texts{ui::Text::create(
      {.data = std::move(options.title),
       .style = face(14, KorvelPalette::white, options.selected ? ui::FontWeight::w700 : ui::FontWeight::w500)})};
  // The gap is added only together with a description, so a row without one holds just its title
  // and is not left with a blank strip below.
  if (options.description) {
    texts.push_back(ui::SizedBox::create({.height = 2}));
    texts.push_back(ui::Text::create({.data = std::move(*options.description),
                                      .style = face(12, KorvelPalette::muted, ui::FontWeight::w400)}));
  }
  // An unselected row gets a fully transparent background with the same padding and corners, so
  // selecting it changes the tint but not the box around it.
  ui::WidgetPtr body = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 8})),
      .decoration = ui::BoxDecoration{.color = options.selected ? KorvelPalette::accent.withOpacity(0.16)
                                                                : ui::Color(0x00000000),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
      .child = ui::Row::create({.children = {
                                    ui::Icon::create({.icon = options.selected ? AppIcons::radioChecked
                                                                               : AppIcons::radioUnchecked,
                                                      .size = 20,
                                                      .color = options.selected ? KorvelPalette::accent
                                                                                : KorvelPalette::muted}),
                                    ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Column::create(
                                                              {.mainAxisSize = ui::MainAxisSize::min,
                                                               .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                               .children = std::move(texts)})}),
                                }}),
  });
  // The key sits outside the pressable, so it identifies the row as a whole. The ring radius
  // matches the background's corner radius of 10; change them together.
  return ui::KeyedSubtree::create(
      {.key = std::move(options.key),
       .child = pressable({.onPressed = std::move(options.onSelected), .ringRadius = 10}, std::move(body))});
}

// With services "a" and "b" and "b" selected, this returns three rows marked false, false, true.
// With no services it returns the direct row alone.
ui::WidgetList relayDestinationRows(const RelayDestinationRowsOptions& options) {
  ui::WidgetList rows;
  // Copied because the callbacks outlive this call, while the options may be a temporary, as they
  // are in the preset dialog. It is called without a check, so it must be set.
  const auto onSelected = options.onSelected;
  rows.push_back(relayChoiceRow({.key = ui::ValueKey<std::string>::make(options.keyPrefix + "direct"),
                                 .title = options.directLabel,
                                 .selected = !options.selected,
                                 .onSelected = [onSelected] { onSelected(std::nullopt); }}));
  for (const ActiveServicePtr& service : options.destinations) {
    const std::string id = service->id();
    // Without a labelOf the id itself becomes the title. An empty selection equals no id, so when
    // the direct row is marked none of these are.
    rows.push_back(relayChoiceRow({.key = ui::ValueKey<std::string>::make(options.keyPrefix + id),
                                   .title = options.labelOf ? options.labelOf(*service) : id,
                                   .selected = options.selected == id,
                                   .onSelected = [onSelected, id] { onSelected(id); }}));
  }
  return rows;
}

}  // namespace korvel::app
