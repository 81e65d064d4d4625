/*
 * Builds the card in two parts, a head with icon, words and close button and below it a centred
 * pill button, and joins them in a tinted column. The compact flag affects only the head: it drops
 * the body text and changes how the row is aligned. The width limit comes from SplitExitDownCard,
 * so the two cards keep the same greatest width. The parts are moved inwards step by step, which
 * means that words, head and open are empty once used and must be complete before that.
 */
#include "app/widgets/split_exit/split_missing_exit_card.h"

#include <limits>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using detail::SplitExitPalette::amber;

ui::WidgetPtr SplitMissingExitCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList words{
      detail::splitExitText(texts.tr("split_missing_title"), 15, KorvelPalette::white, ui::FontWeight::w700, 2)};
  // The gap belongs to the body and is added with it; otherwise the compact card would keep 4 of
  // empty space under its title.
  if (!props.compact) {
    words.push_back(ui::SizedBox::create({.height = 4}));
    words.push_back(detail::splitExitText(texts.tr("split_missing_body"), 13, KorvelPalette::muted,
                                          ui::FontWeight::w400, 3));
  }
  // In the compact form the title is the only text, so it is centred against the icon and the
  // close button. With the body the column can grow to five lines, two of title and three of body,
  // and start keeps the icon and the close button at the top beside the title.
  ui::WidgetPtr head = ui::Row::create(
      {.crossAxisAlignment = props.compact ? ui::CrossAxisAlignment::center : ui::CrossAxisAlignment::start,
       .children = {detail::RoundIcon::create({.icon = AppIcons::linkOff}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                       .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                       .children = std::move(words)})}),
                    detail::CloseButton::create({.onPressed = props.onDismiss, .size = 32})}});
  // The column of the card stretches its children to the full width; Center takes that width
  // itself and lets the button keep its 220. In a card 420 wide, the padding of 12 on both sides
  // leaves 396, so 88 stay free on either side of the button, not counting the border.
  ui::WidgetPtr open = ui::Center::create(
      {.child = ui::SizedBox::create({.width = 220,
                                      .child = detail::PillButton::create({.key = ui::ValueKey<std::string>::make(kOpenKey),
                                                                           .label = texts.tr("split_missing_button"),
                                                                           .onPressed = props.onOpen,
                                                                           .primary = true,
                                                                           .height = 44})})});
  ui::WidgetPtr card = ui::ConstrainedBox::create({
      .key = ui::ValueKey<std::string>::make(kKey),
      .constraints = ui::BoxConstraints(0, SplitExitDownCard::kMaxWidth, 0, std::numeric_limits<double>::infinity()),
      .child = ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
          .decoration = ui::BoxDecoration{.color = amber.withOpacity(0.08),
                                          .border = ui::Border::all(ui::BorderSide{.color = amber.withOpacity(0.6), .width = 1}),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(18))},
          .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                       .children = {std::move(head), ui::SizedBox::create({.height = 12}), std::move(open)}}),
      }),
  });
  // The service id serves as the identity too, so the report depends on the service alone:
  // switching between the compact and the full form, or a change in the number of missing
  // destinations, does not make it a new one.
  return NoticeImpression::create({.reason = kReason,
                                   .severity = "warning",
                                   .presentation = "banner",
                                   .identity = props.serviceId,
                                   .serviceId = props.serviceId,
                                   .child = std::move(card)});
}

}  // namespace korvel::app
