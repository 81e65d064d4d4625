#include "app/pages/rire_connect/view/rire_view_kit.h"

#include <utility>

#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::rire_connect {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }
ui::WidgetPtr hgap(double width) { return ui::SizedBox::create({.width = width}); }

ui::WidgetPtr label(std::string data, ui::TextStyle textStyle, ui::KeyRef k, std::optional<int> maxLines) {
  ui::TextProps props{.key = std::move(k), .data = std::move(data), .style = std::move(textStyle)};
  if (maxLines) {
    props.maxLines = *maxLines;
    props.overflow = ui::TextOverflow::ellipsis;
  }
  return ui::Text::create(std::move(props));
}

ui::WidgetPtr card(ui::KeyRef k, bool compact, ui::WidgetList children, ui::Color borderColor) {
  return ui::Container::create(
      {.key = std::move(k),
       .padding = ui::EdgeInsets::all(compact ? 14 : 20),
       .decoration = ui::BoxDecoration{.color = Colors::card,
                                       .border = ui::Border::all({.color = borderColor}),
                                       .borderRadius = ui::BorderRadius::circular(18)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
}

ui::WidgetPtr pill(ui::KeyRef k, std::string text, ui::Color color, std::optional<ui::IconData> icon) {
  ui::WidgetList parts;
  if (icon) {
    parts.push_back(ui::Icon::create({.icon = *icon, .size = 14, .color = color}));
    parts.push_back(hgap(4));
  }
  parts.push_back(label(std::move(text), style(12, color, ui::FontWeight::w600)));
  return ui::Container::create(
      {.key = std::move(k),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 5}),
       .decoration = ui::BoxDecoration{.color = color.withAlpha(0x26), .borderRadius = ui::BorderRadius::circular(999)},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(parts)})});
}

ui::WidgetPtr iconTile(ui::IconData icon, ui::Color color) {
  return ui::Container::create(
      {.alignment = ui::Alignment::center,
       .decoration = ui::BoxDecoration{.color = color.withAlpha(0x2E), .borderRadius = ui::BorderRadius::circular(12)},
       .width = 40,
       .height = 40,
       .child = ui::Icon::create({.icon = icon, .size = 22, .color = color})});
}

namespace {

ui::WidgetPtr chip(ui::KeyRef k, ui::WidgetPtr flag, std::string text) {
  return ui::Container::create(
      {.key = std::move(k),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 5}),
       .decoration = ui::BoxDecoration{.color = ui::Color(0x14FFFFFF),
                                       .border = ui::Border::all({.color = Colors::border}),
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {std::move(flag), hgap(6), label(std::move(text), style(12, Colors::text, ui::FontWeight::w600))}})});
}

}  // namespace

ui::WidgetPtr entryCityChip(ui::KeyRef k, std::string labelText) {
  return chip(std::move(k), ServicePlaceFlag::create({.countryCode = "ru", .placeName = labelText, .size = 16}),
              std::move(labelText));
}

ui::WidgetPtr exitCountryChip(ui::KeyRef k, const std::string& code) {
  const std::string shown = text::asciiUpper(text::trimUnicodeSpace(code));
  std::optional<std::string> flag;
  if (shown.size() == 2) flag = text::asciiLower(shown);
  return chip(std::move(k), ServicePlaceFlag::create({.countryCode = flag, .placeName = shown, .size = 16}), shown);
}

ui::WidgetPtr filledButton(ui::KeyRef k, ui::IconData icon, std::string text, std::function<void()> onPressed) {
  return ui::FilledButton::create(
      {.key = std::move(k),
       .onPressed = std::move(onPressed),
       .style = {.backgroundColor = Colors::blue, .foregroundColor = Colors::text, .cornerRadius = 14, .minHeight = 50},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {ui::Icon::create({.icon = icon, .size = 20, .color = Colors::text}), hgap(8),
                                              label(std::move(text), style(15, Colors::text, ui::FontWeight::w700))}})});
}

ui::WidgetPtr secondaryButton(ui::KeyRef k, ui::WidgetPtr leading, std::string text, bool compact, bool active,
                              std::function<void()> onPressed) {
  const ui::Color color = active ? Colors::accentTeal : Colors::text;
  return ui::OutlinedButton::create(
      {.key = std::move(k),
       .onPressed = std::move(onPressed),
       .style = {.backgroundColor = active ? Colors::accentTeal.withAlpha(0x1F) : ui::Color(0x0FFFFFFF),
                 .foregroundColor = color,
                 .borderColor = active ? Colors::accentTeal : Colors::border,
                 .cornerRadius = 12,
                 .minHeight = compact ? 42.0 : 46.0},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {std::move(leading), hgap(6),
                                              ui::Flexible::create({.child = label(std::move(text), style(compact ? 13 : 14, color, ui::FontWeight::w600), nullptr, 1)})}})});
}

}  // namespace korvel::app::rire_connect
