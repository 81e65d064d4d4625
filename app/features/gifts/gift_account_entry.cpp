/*
 * Builds the gifts row from the inside out, wrapping the tile in an optional card, a centred width
 * limit and the side padding.
 */
#include "app/features/gifts/gift_account_entry.h"

#include <string>

#include "app/widgets/app_icons.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/text_by_icon_tile.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr GiftAccountEntry::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The tile carries the fixed kKey, so the key names the pressable row and not the wrappers
  // around it.
  ui::WidgetPtr entry = TextByIconTile::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .title = texts.tr("gift_combined_banner_title"),
       .subtitle = texts.tr("gift_combined_banner_subtitle"),
       .onPressed = props.onTap,
       .leadingBadge = SettingsIconBadge::create({.icon = AppIcons::cardGiftcard, .color = SettingsColors::amber}),
       .trailingArrow = true});
  // Each wrapper takes the current entry as its child and replaces it, so the order of these steps
  // is the nesting order.
  if (props.inAccount) {
    // The clip cuts the row to the card's rounded corners; without it the row could paint over
    // them.
    entry = ui::Container::create({.decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                                                   .border = ui::Border::all({.color = SettingsColors::outline}),
                                                                   .borderRadius = ui::BorderRadius::circular(16)},
                                   .clipBehavior = ui::Clip::antiAlias,
                                   .child = entry});
  }
  // Centred, so that the width limit holds also in a column that stretches its children.
  entry = ui::Align::create(
      {.child = ui::ConstrainedBox::create({.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth}, .child = entry})});
  // The padding lies outside the width limit, so 420 does not include it: with 16 on each side, a
  // column 400 wide leaves the row 368, and one 500 wide gives it the full 420.
  return ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = props.horizontalPadding}),
                              .child = entry});
}

}  // namespace korvel::app
