/*
 * Stacks the panel from top to bottom in a single list of rows: header, body, steps heading, the
 * numbered steps and the footer. The steps come ready made in the props, and the panel adds only
 * their number and whether they are last, from which StepRow derives its look. The list is then
 * moved into a bordered column of limited width, and that into a NoticeImpression that carries the
 * service id and the place. The panel keeps no state, so a change shows only when it is built
 * again with new props.
 */
#include "app/widgets/split_exit/split_exit_status_panel.h"

#include <limits>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "app/widgets/split_exit/split_exit_step_row.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using detail::SplitExitPalette::amber;

ui::WidgetPtr SplitExitStatusPanel::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetPtr header = ui::Row::create({.children = {
      detail::RoundIcon::create({.icon = AppIcons::cloudOff}),
      ui::SizedBox::create({.width = 12}),
      ui::Expanded::create({.child = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::start,
          .children = {detail::splitExitText(texts.tr("split_exit_panel_title"), 15, KorvelPalette::white,
                                             ui::FontWeight::w700),
                       ui::SizedBox::create({.height = 2}),
                       detail::splitExitText(texts.tr("split_exit_panel_meta"), 12, amber, ui::FontWeight::w600)},
      })}),
  }});
  // The place goes to both body texts, so either translation can name it. Capitals can depend on
  // the language (a Turkish "i" becomes "İ"), which is why the language code goes along with the
  // heading.
  ui::WidgetList rows{std::move(header), ui::SizedBox::create({.height = 12}),
                      detail::splitExitText(texts.tr(props.othersExit ? "split_exit_panel_body_others"
                                                                      : "split_exit_panel_body",
                                                     {{"place", props.placeName}}),
                                            13, KorvelPalette::muted, ui::FontWeight::w400, std::nullopt, 1.35),
                      ui::SizedBox::create({.height = 14}),
                      detail::splitExitText(upperCased(texts.tr("split_exit_steps_title"),
                                                                       texts.languageCode()),
                                            11.5, KorvelPalette::dimCaption, ui::FontWeight::w700),
                      ui::SizedBox::create({.height = 10})};
  // With three steps, i = 0 gives number 1 and i = 2 gives number 3 with 2 + 1 == 3, the last. A
  // single step is both number 1 and last, so it has the accent look and no connector. With no
  // steps the heading and the footer still stand.
  for (std::size_t i = 0; i < props.steps.size(); ++i) {
    rows.push_back(detail::StepRow::create({.number = static_cast<int>(i) + 1,
                                            .step = props.steps[i],
                                            .isLast = i + 1 == props.steps.size()}));
  }
  // Adds to the 8 that the last step leaves below itself, so the footer starts 12 under the last
  // button.
  rows.push_back(ui::SizedBox::create({.height = 4}));
  rows.push_back(detail::splitExitText(texts.tr("split_exit_panel_footer"), 12, KorvelPalette::dimCaption,
                                       ui::FontWeight::w400, std::nullopt, 1.35));
  // A key given in the props replaces the default one, so a lookup by kKey finds the panel only
  // when none was given. The smallest width is 0, which lets the panel shrink on narrow screens,
  // and the height has no limit because long translations and more steps make it grow.
  ui::WidgetPtr panel = ui::ConstrainedBox::create({
      .key = props.key ? props.key : ui::ValueKey<std::string>::make(kKey),
      .constraints = ui::BoxConstraints(0, 420, 0, std::numeric_limits<double>::infinity()),
      .child = ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(14, 14, 14, 10)),
          .decoration = ui::BoxDecoration{.color = detail::SplitExitPalette::panelFill,
                                          .border = ui::Border::all(ui::BorderSide{.color = amber.withOpacity(0.6), .width = 1}),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
          .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                       .children = std::move(rows)}),
      }),
  });
  // The identity is the place as it is displayed, so the same via service under another name, for
  // example after a change of the UI language, counts as a different identity. When the place is
  // not known the identity is empty and only the service id tells panels apart.
  return NoticeImpression::create({.reason = kReason,
                                   .severity = "warning",
                                   .presentation = "banner",
                                   .identity = props.placeName,
                                   .serviceId = props.serviceId,
                                   .child = std::move(panel)});
}

}  // namespace korvel::app
