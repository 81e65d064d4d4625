#include "app/widgets/buttons/location_tile.h"

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/upper_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Presses anywhere on the area count, not only on its texts and images.
ui::WidgetPtr wholeArea(ui::WidgetPtr child) {
  return ui::ColoredBox::create({.color = ui::Color(0x00000000), .child = std::move(child)});
}

std::string trimmed(const std::optional<std::string>& text) {
  return text ? std::string(text::trimUnicodeSpace(*text)) : std::string();
}

ui::TextStyle look(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr oneLine(std::string text, ui::TextStyle style) {
  return ui::Text::create({.data = std::move(text), .style = std::move(style), .softWrap = false, .maxLines = 1,
                           .overflow = ui::TextOverflow::ellipsis});
}

ui::WidgetPtr serverBadge() {
  return ui::Container::create({
      .alignment = ui::AlignmentGeometry(ui::Alignment::center),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .shape = ui::BoxShape::circle},
      .width = LocationTile::kBadgeSide,
      .height = LocationTile::kBadgeSide,
      .child = ui::Icon::create({.icon = AppIcons::server, .size = 14, .color = KorvelPalette::white}),
  });
}

ui::WidgetPtr splitChip(const std::string& label) {
  return ui::Row::create({
      .mainAxisSize = ui::MainAxisSize::min,
      .children = {ui::Icon::create({.icon = AppIcons::alternateRoute, .size = 14, .color = KorvelPalette::caption}),
                   ui::SizedBox::create({.width = 4}),
                   ui::Flexible::create({.child = oneLine(label, look(12, KorvelPalette::caption, ui::FontWeight::w600))})},
  });
}

ui::WidgetPtr detailsLine(const LocationTileDetails& details) {
  const ui::TextStyle style = look(12, KorvelPalette::muted);
  if (!details.keepStatusWhole) return oneLine(details.text(), style);
  // The place gives way; the separator and the status stay whole.
  return ui::Row::create({.children = {ui::Flexible::create({.child = oneLine(details.place, style)}),
                                       ui::Text::create({.data = std::string(LocationTile::kDetailsSeparator) + details.status,
                                                         .style = style,
                                                         .softWrap = false,
                                                         .maxLines = 1})}});
}

}  // namespace

std::string LocationTileDetails::text() const {
  if (place.empty()) return status;
  if (status.empty()) return place;
  return place + LocationTile::kDetailsSeparator + status;
}

LocationTileBadge LocationTile::badge() const {
  if (props.countryCode && text::codePointCount(*props.countryCode) == 2) return LocationTileBadge::flag;
  const std::string_view title = text::trimUnicodeSpace(props.title);
  if (!title.empty() && title.front() >= '0' && title.front() <= '9') return LocationTileBadge::server;
  return LocationTileBadge::letter;
}

std::string LocationTile::badgeLetter() const {
  const std::string_view title = text::trimUnicodeSpace(props.title);
  if (title.empty() || !text::isValidUtf8(title)) return "?";
  return upperCased(text::firstCodePoints(title, 1));
}

std::optional<LocationTileDetails> LocationTile::details() const {
  const std::string city = trimmed(props.city);
  const std::string entry = trimmed(props.entryLine);
  const std::string status = trimmed(props.statusText);
  std::string place = city;
  if (!entry.empty()) place = city.empty() ? entry : city + " \u00b7 " + entry;
  if (place.empty() && status.empty()) return std::nullopt;
  const bool keepStatusWhole = !place.empty() && !status.empty() && !entry.empty();
  return LocationTileDetails{std::move(place), status, keepStatusWhole};
}

ui::WidgetPtr LocationTile::build(ui::BuildContext& context) const {
  const LocationTileProps& p = props;
  ui::WidgetPtr flag;
  switch (badge()) {
    case LocationTileBadge::flag:
      flag = ServicePlaceFlag::create({.countryCode = p.countryCode, .placeName = p.title, .size = kBadgeSide});
      break;
    case LocationTileBadge::server:
      flag = serverBadge();
      break;
    case LocationTileBadge::letter:
      // No code: the disc shows the title's letter.
      flag = ServicePlaceFlag::create({.placeName = p.title, .size = kBadgeSide});
      break;
  }

  ui::WidgetList lines{oneLine(p.title, look(15, KorvelPalette::white, ui::FontWeight::w700))};
  if (p.splitTunneling) {
    lines.push_back(ui::SizedBox::create({.height = 2}));
    lines.push_back(splitChip(ui::Localizations::of(context).tr("split_tunneling_chip")));
  }
  if (const std::optional<LocationTileDetails> d = details()) {
    lines.push_back(ui::SizedBox::create({.height = 2}));
    lines.push_back(detailsLine(*d));
  }

  ui::WidgetList row{assetImage(context, kCheckmarkAsset, {.width = kBadgeSide, .height = kBadgeSide}),
                     ui::SizedBox::create({.width = 12}), std::move(flag), ui::SizedBox::create({.width = 12}),
                     ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                        .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                        .children = std::move(lines)})})};
  if (p.trailingIcon) {
    ui::WidgetPtr image = ui::SizedBox::create({
        .width = 40,
        .height = 40,
        .child = ui::Center::create({.child = assetImage(context, *p.trailingIcon, {.width = kBadgeSide, .height = kBadgeSide})}),
    });
    row.push_back(pressable({.onPressed = p.onTrailingPressed, .ringRadius = 20}, wholeArea(std::move(image))));
  }
  ui::WidgetPtr body = ui::SizedBox::create({
      .width = ui::BoxConstraints::kInfinity,
      .child = ui::ConstrainedBox::create({
          .constraints = ui::BoxConstraints{.minHeight = kMinHeight},
          .child = ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
                                        .child = ui::Row::create({.children = std::move(row)})}),
      }),
  });
  return pressable({.onPressed = p.onPressed, .ringRadius = 12}, wholeArea(std::move(body)));
}

}  // namespace korvel::app
