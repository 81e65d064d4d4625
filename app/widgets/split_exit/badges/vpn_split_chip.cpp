/*
 * Draws a small tag whose width other code can predict: the row sizes itself to its content, so
 * the tag is as wide as its label plus fixed parts, unless a parent gives it less.
 */
#include "app/widgets/split_exit/badges/vpn_split_chip.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kSplitGreen{0xFF78D6A2};
constexpr ui::Color kSplitTeal{0xFF173C46};

}  // namespace

ui::WidgetPtr VpnSplitChip::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The fixed parts have to add up to kExtraWidth: padding 7 + 7, icon 12 and gap 4 make 30.
  // VpnSplitBadgeRow uses that constant, kLabelSize and the same text key to work out the chip's
  // width before it is laid out, so a change to the padding, icon, gap or label style affects both
  // places. The Flexible around the label lets it shrink and end in an ellipsis when the width is
  // capped; without it the row would overflow.
  return ui::Container::create(
      {.key = props.key ? props.key : ui::ValueKey<std::string>::make("vpn-tag-split"),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 7, .vertical = 3}),
       .decoration = ui::BoxDecoration{.color = kSplitTeal, .borderRadius = ui::BorderRadius::circular(8)},
       .child = ui::Row::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .children = {ui::Icon::create({.icon = AppIcons::alternateRoute, .size = 12, .color = kSplitGreen}),
                         ui::SizedBox::create({.width = 4}),
                         ui::Flexible::create({.child = ui::Text::create(
                                                   {.data = texts.tr("split_tunneling_chip"),
                                                    .style = ui::TextStyle{.color = kSplitGreen,
                                                                           .fontFamily = KorvelPalette::kFontFamily,
                                                                           .fontSize = kLabelSize,
                                                                           .fontWeight = ui::FontWeight::w600,
                                                                           .height = 1.25},
                                                    .maxLines = 1,
                                                    .overflow = ui::TextOverflow::ellipsis})})}})});
}

}  // namespace korvel::app
