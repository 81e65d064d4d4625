/*
 * Builds one tinted box with two rows for every down exit: the warning sentence, then the button
 * that opens the exit. The sentence needs two places, the exit's own and that of the service its
 * split status names as via, and both come from splitExitPlaceName in the screen's language. The
 * finished box is handed to splitExitNotices together with the exits, which ties the reporting to
 * the same list the rows were made from.
 */
#include "app/widgets/split_exit/split_exit_rules_banner.h"

#include <utility>

#include "app/services/split_exits/split_exits.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_exit/split_exit_notices.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "app/widgets/split_exit/split_exit_places.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using detail::SplitExitPalette::amber;

// The id keeps the buttons of several exits apart: an exit with id "a1" gets
// "split-exit-rules-open-a1".
ui::KeyRef SplitExitRulesBanner::openKey(const std::string& exitId) {
  return ui::ValueKey<std::string>::make("split-exit-rules-open-" + exitId);
}

ui::WidgetPtr SplitExitRulesBanner::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList rows;
  for (const ActiveServicePtr& exit : props.exits) {
    // A null entry gets no rows; the code below reads the exit without checking again.
    if (!exit) continue;
    // The via place is empty when the exit has no split status, and also when the lookup yields no
    // service. The raw pointer is used only within this expression and the name comes back as its
    // own string, so nothing depends on the looked-up handle afterwards.
    const std::string via =
        exit->splitExit() ? splitExitPlaceName(context, splitExitService(props.services, exit->splitExit()->via()).get())
                          : std::string();
    const std::string text =
        texts.tr("split_exit_rules_banner", {{"place", splitExitPlaceName(context, exit.get())}, {"via", via}});
    std::function<void()> open;
    // The button can be tapped long after build has returned, so the callback and the exit are
    // captured by value. Without onOpen the function stays empty; wrapping an empty one would
    // throw std::bad_function_call on the tap.
    if (props.onOpen) open = [onOpen = props.onOpen, exit] { onOpen(exit); };
    rows.push_back(ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = {
        ui::Icon::create({.icon = AppIcons::warning, .size = 18, .color = amber}),
        ui::SizedBox::create({.width = 8}),
        ui::Expanded::create(
            {.child = detail::splitExitText(text, 13, KorvelPalette::white, ui::FontWeight::w500, std::nullopt, 1.3)}),
    }}));
    rows.push_back(ui::Align::create({
        .alignment = ui::AlignmentDirectional::centerEnd,
        .child = ui::TextButton::create({.key = openKey(exit->id()),
                                         .onPressed = std::move(open),
                                         .style = ui::ButtonStyle{.foregroundColor = amber},
                                         .child = detail::splitExitText(texts.tr("split_exit_card_button"), 13, amber,
                                                                        ui::FontWeight::w700, 1)}),
    }));
  }
  // With no exits this would still draw a padded, bordered box without content, so the caller
  // leaves the banner out in that case.
  ui::WidgetPtr banner = ui::Container::create({
      .key = ui::ValueKey<std::string>::make(kKey),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(12, 12, 12, 8)),
      .decoration = ui::BoxDecoration{.color = amber.withOpacity(0.10),
                                      .border = ui::Border::all(ui::BorderSide{.color = amber.withOpacity(0.45), .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
      .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                   .children = std::move(rows)}),
  });
  return detail::splitExitNotices(std::move(banner), props.exits, kReason);
}

}  // namespace korvel::app
