#include "app/features/nopay/home/items/nopay_home_rows.h"

#include <utility>

#include "app/features/nopay/home/items/nopay_item_texts.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/buttons/location_tile.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr NopayStartRow::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const std::string minutes = std::to_string(props.minutes);
  ui::WidgetList line;
  if (props.icon) {
    line.push_back(assetImage(context, *props.icon, {.width = 24, .height = 24}));
    line.push_back(ui::SizedBox::create({.width = 12}));
  }
  line.push_back(ui::Expanded::create({.child = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Text::create({.data = props.title ? *props.title
                                                          : texts.tr("nopay.home.offer_title", {{"minutes", minutes}}),
                                      .style = ui::TextStyle{.color = KorvelPalette::white,
                                                             .fontSize = 15,
                                                             .fontWeight = ui::FontWeight::w600},
                                      .maxLines = 2,
                                      .overflow = ui::TextOverflow::ellipsis}),
                    ui::Text::create({.data = props.caption ? *props.caption : texts.tr("nopay.home.start_caption"),
                                      .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 13},
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis})}})}));
  line.push_back(ui::Text::create({.data = texts.tr("nopay.home.start_short"),
                                   .style = ui::TextStyle{.color = KorvelPalette::accent,
                                                          .fontSize = 15,
                                                          .fontWeight = ui::FontWeight::w600}}));
  return pressable({.onPressed = props.onTap, .ringRadius = 14},
                   ui::Container::create(
                       {.key = ui::ValueKey<std::string>::make(kKey),
                        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 9})),
                        .decoration = ui::BoxDecoration{
                            .color = KorvelPalette::darkSurface,
                            .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::accent, .width = 1}),
                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
                        .child = ui::Row::create({.children = std::move(line)})}));
}

ui::WidgetPtr NopayTrialLocationRow::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const NopayTrialRowTexts row = nopayTrialRowTexts(props.view);
  std::optional<std::string> entry;
  if (row.entryCity) entry = texts.tr("nopay.a.row_entry", {{"city", *row.entryCity}});
  std::optional<std::string> until;
  if (row.until) until = texts.tr("nopay.a.row_until", {{"time", *row.until}});
  return LocationTile::create({.key = ui::ValueKey<std::string>::make(kKey),
                               .title = row.title,
                               .city = row.city,
                               .entryLine = entry,
                               .countryCode = row.flag,
                               .splitTunneling = props.view.localDirect,
                               .statusText = until,
                               .onPressed = props.onTap,
                               .onTrailingPressed = props.onGear,
                               .trailingIcon = std::string(kGearAsset)});
}

ui::WidgetPtr NopaySignedInHeading::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  return ui::Padding::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 20}),
       .child = ui::Text::create({.data = texts.tr("nopay.home.heading"),
                                  .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                         .fontSize = 13,
                                                         .fontWeight = ui::FontWeight::w600}})});
}

}  // namespace korvel::app
