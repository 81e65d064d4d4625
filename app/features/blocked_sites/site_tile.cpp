#include "app/features/blocked_sites/site_tile.h"

#include "app/features/blocked_sites/blocked_sites_palette.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

ui::TextStyle style(double size, ui::Color colour, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = colour, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size,
                       .fontWeight = weight};
}

ui::WidgetPtr oneLine(std::string text, ui::TextStyle look) {
  return ui::Text::create({.data = std::move(text), .style = look, .softWrap = false, .maxLines = 1,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

ui::WidgetPtr Chip::build(ui::BuildContext&) const {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 4})),
      .decoration = ui::BoxDecoration{.color = props.colour.withOpacity(0.12),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(999))},
      .child = ui::Text::create({.data = props.label, .style = style(12, props.colour, ui::FontWeight::w700)}),
  });
}

ui::WidgetPtr SiteTile::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const BlockedSite& site = props.site;
  ui::WidgetList chips{site.page ? Chip::create({.label = texts.tr("blocked_sites_page_shown"),
                                                 .colour = BlockedSitesPalette::teal})
                                 : Chip::create({.label = texts.tr("blocked_sites_reset"),
                                                 .colour = BlockedSitesPalette::red})};
  if (site.count > 1) {
    chips.push_back(Chip::create({.label = texts.plural("blocked_sites_times", static_cast<double>(site.count),
                                                               {{"count", std::to_string(site.count)}}),
                                  .colour = BlockedSitesPalette::grey}));
  }
  return ui::Padding::create({
      .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
      .child = ui::Row::create({
          .crossAxisAlignment = ui::CrossAxisAlignment::start,
          .children = {
              ui::Icon::create({.icon = AppIcons::block, .size = 22, .color = BlockedSitesPalette::red}),
              ui::SizedBox::create({.width = 12}),
              ui::Expanded::create({.child = ui::Column::create({
                  .mainAxisSize = ui::MainAxisSize::min,
                  .crossAxisAlignment = ui::CrossAxisAlignment::start,
                  .children = {
                      ui::Row::create({.children = {
                          ui::Expanded::create(
                              {.child = oneLine(site.host, style(15, KorvelPalette::white, ui::FontWeight::w700))}),
                          ui::SizedBox::create({.width = 8}),
                          ui::Text::create({.data = props.age, .style = style(12, KorvelPalette::muted)}),
                      }}),
                      ui::SizedBox::create({.height = 2}),
                      oneLine(texts.tr("blocked_sites_rule", {{"rule", site.rule}}), style(13, KorvelPalette::muted)),
                      ui::SizedBox::create({.height = 8}),
                      ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)}),
                  },
              })}),
          },
      }),
  });
}

}  // namespace korvel::app::detail
