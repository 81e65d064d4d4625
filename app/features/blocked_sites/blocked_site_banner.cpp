/*
 * Builds the card for one blocked site and wraps it in an impression report. The outer build step
 * supplies the report with the site's identity and the active service, while the inner one lays
 * out the card from localised texts and the given site. The widget keeps no state of its own: taps
 * go straight to the two callbacks in its props, and whoever created it decides when it
 * disappears.
 */
#include "app/features/blocked_sites/blocked_site_banner.h"

#include <limits>
#include <string>

#include "app/features/blocked_sites/blocked_sites_palette.h"
#include "app/services/connection/my_vpn.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Used for both the card's corners and the press ring, so that the ring follows the card's
// outline.
constexpr double kRadius = 16;

// Gives the texts one font family; only size, colour and weight vary, with regular weight unless
// stated.
ui::TextStyle style(double size, ui::Color colour, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = colour, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size,
                       .fontWeight = weight};
}

}  // namespace

// Each key is created on first use and the same object is returned from then on. The key's string
// is its value, so the three strings must stay distinct to tell the card and its two buttons
// apart.
ui::KeyRef BlockedSiteBanner::cardKey() {
  static const ui::KeyRef key = ui::ValueKey<std::string>::make("blocked-site-banner");
  return key;
}
ui::KeyRef BlockedSiteBanner::openKey() {
  static const ui::KeyRef key = ui::ValueKey<std::string>::make("blocked-site-open");
  return key;
}
ui::KeyRef BlockedSiteBanner::closeKey() {
  static const ui::KeyRef key = ui::ValueKey<std::string>::make("blocked-site-close");
  return key;
}

ui::WidgetPtr BlockedSiteBanner::_buildContent(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // Serves as both tooltip and semantic label, since the close button shows only an icon and has
  // no text to be read out.
  const std::string closeTip = texts.tr("location_split_close");
  // The text column is the only flexible part: it takes whatever the icons, gaps and buttons
  // leave, so a long host is cut there and does not push the buttons out. In a card 520 wide, the
  // padding (20), icon (22), gaps (12 and 8) and close button (36) leave at most 422 for the
  // column and the open button together.
  ui::WidgetPtr row = ui::Row::create({.children = {
      ui::Icon::create({.icon = AppIcons::block, .size = 22, .color = BlockedSitesPalette::red}),
      ui::SizedBox::create({.width = 12}),
      ui::Expanded::create({.child = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::start,
          .children = {ui::Text::create({.data = texts.tr("blocked_banner_title"),
                                         .style = style(12, KorvelPalette::muted),
                                         .maxLines = 1,
                                         .overflow = ui::TextOverflow::ellipsis}),
                       ui::SizedBox::create({.height = 2}),
                       ui::Text::create({.data = props.site.host,
                                         .style = style(15, KorvelPalette::white, ui::FontWeight::w700),
                                         .softWrap = false,
                                         .maxLines = 1,
                                         .overflow = ui::TextOverflow::ellipsis})},
      })}),
      ui::SizedBox::create({.width = 8}),
      ui::TextButton::create({.key = openKey(),
                              .onPressed = props.onOpen,
                              .style = ui::ButtonStyle{.foregroundColor = BlockedSitesPalette::teal},
                              .child = ui::Text::create({.data = texts.tr("blocked_banner_open"),
                                                         .style = style(14, BlockedSitesPalette::teal,
                                                                        ui::FontWeight::w700)})}),
      ui::IconButton::create({.key = closeKey(),
                              .icon = ui::Icons::close,
                              .onPressed = props.onClose,
                              .iconSize = 18,
                              .size = 36,
                              .color = KorvelPalette::muted,
                              .tooltip = closeTip,
                              .semanticLabel = closeTip}),
  }});
  // The right padding is smaller because the close button brings its own blank space: an 18 icon
  // in a 36 box has 9 on each side, and 6 + 9 = 15 roughly matches the 14 on the left.
  ui::WidgetPtr card = ui::Container::create({
      .key = cardKey(),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(14, 10, 6, 10)),
      .decoration = ui::BoxDecoration{
          .color = KorvelPalette::darkSurface,
          .border = ui::Border::all(ui::BorderSide{.color = BlockedSitesPalette::red.withOpacity(0.45), .width = 1}),
          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRadius))},
      .child = std::move(row),
  });
  // Only the width is limited; the height is free to follow the content. The pressable sits inside
  // the limit, so in a wide window the empty space beside the card does not react to taps.
  return ui::Center::create({.child = ui::ConstrainedBox::create({
                                 .constraints = ui::BoxConstraints(0, kMaxWidth, 0,
                                                                   std::numeric_limits<double>::infinity()),
                                 .child = pressable({.onPressed = props.onOpen, .ringRadius = kRadius}, std::move(card)),
                             })});
}

// The identity includes the count: event 7 on host a.test seen twice gives "7:a.test:2", and a
// third hit gives "7:a.test:3", a different identity under the same sequence number. The service
// id is read at each build, so it is the one active at that moment.
ui::WidgetPtr BlockedSiteBanner::build(ui::BuildContext& context) const {
  return NoticeImpression::create({.reason = kReason,
                                   .severity = "error",
                                   .presentation = "banner",
                                   .identity = props.site.identity(),
                                   .serviceId = MyVPN::state().activeServiceId,
                                   .child = _buildContent(context)});
}

}  // namespace korvel::app
