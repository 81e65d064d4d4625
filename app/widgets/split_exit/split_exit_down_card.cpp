/*
 * Puts together a warning card: a head with icon, words and close button above a centred pill.
 * splitExitDownTitle words the title from all the exits, while the body describes only the first
 * one's status. The card holds no state; closing and opening go out through the callbacks in
 * props. splitExitNotices wraps the finished card last, so the reports cover the whole of it.
 */
#include "app/widgets/split_exit/split_exit_down_card.h"

#include <limits>
#include <utility>

#include "app/services/split_exits/split_exits.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_exit/split_exit_notices.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "app/widgets/split_exit/split_exit_places.h"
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

namespace {

constexpr double kCloseSide = 32;
// PillButton fills whatever width it gets, so this width is set by a box around it, while the
// height is passed to the button itself.
constexpr double kPillWidth = 180;
constexpr double kPillHeight = 44;

}  // namespace

std::string splitExitDownTitle(ui::BuildContext& context, const ActiveServiceList& exits) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // One exit has its own text; any other number, an empty list included, takes the "many" text.
  if (exits.size() == 1) return texts.tr("split_exit_card_title", {{"place", splitExitPlaceName(context, exits[0].get())}});
  // Places are joined in list order and not merged, so two exits in the same place name it twice.
  std::string places;
  for (const ActiveServicePtr& exit : exits) {
    if (!places.empty()) places += ", ";
    places += splitExitPlaceName(context, exit.get());
  }
  return texts.tr("split_exit_card_title_many", {{"places", places}});
}

ui::WidgetPtr SplitExitDownCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList words{detail::splitExitText(splitExitDownTitle(context, props.exits), 15, KorvelPalette::white,
                                             ui::FontWeight::w700, 2)};
  // The body needs a first exit that carries a status; without one, or in compact form, the title
  // stands alone.
  if (!props.compact && !props.exits.empty() && props.exits.front()->splitExit()) {
    const SplitExitStatus& status = *props.exits.front()->splitExit();
    // The via service is looked up in props.services and not in props.exits, which holds just the
    // services the card is about.
    const std::string via = splitExitPlaceName(context, splitExitService(props.services, status.via()).get());
    words.push_back(ui::SizedBox::create({.height = 4}));
    words.push_back(detail::splitExitText(
        texts.tr(status.othersExit() ? "split_exit_card_others" : "split_exit_card_rules", {{"via", via}}), 13,
        KorvelPalette::muted, ui::FontWeight::w400, 3));
  }
  // A compact head has the title alone and centres it against the icon; a longer head lines
  // everything up at the top, so the icon and the close button stay beside the title. Expanded
  // gives the words the width left over, so a long title wraps instead of pushing the close button
  // out.
  ui::WidgetPtr head = ui::Row::create(
      {.crossAxisAlignment = props.compact ? ui::CrossAxisAlignment::center : ui::CrossAxisAlignment::start,
       .children = {detail::RoundIcon::create({.icon = AppIcons::alternateRoute}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                       .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                       .children = std::move(words)})}),
                    detail::CloseButton::create({.onPressed = props.onDismiss, .size = kCloseSide})}});
  // Center loosens the full width that the stretching column below imposes. Without it the box of
  // 180 would be pulled out to the width of the card.
  ui::WidgetPtr open = ui::Center::create(
      {.child = ui::SizedBox::create({.width = kPillWidth,
                                      .child = detail::PillButton::create({.key = ui::ValueKey<std::string>::make(kOpenKey),
                                                                           .label = texts.tr("split_exit_card_button"),
                                                                           .onPressed = props.onOpen,
                                                                           .primary = true,
                                                                           .height = kPillHeight})})});
  // kMaxWidth is an upper bound with a minimum of 0, so the card gets narrower where its parent
  // is.
  ui::WidgetPtr card = ui::ConstrainedBox::create({
      .key = ui::ValueKey<std::string>::make(kKey),
      .constraints = ui::BoxConstraints(0, kMaxWidth, 0, std::numeric_limits<double>::infinity()),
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
  // With at least one exit to report, the returned widget is the outermost wrapper, and the widget
  // keyed kKey sits inside it.
  return detail::splitExitNotices(std::move(card), props.exits, kReason);
}

}  // namespace korvel::app
