/*
 * Condenses the check into one tappable card: a line of text above a row of small captioned
 * glyphs. columns picks a state for each glyph, the app's own direct-line result first and then
 * the steps the full check-list would show, and build lays them out. The tunnel has no column of
 * its own; summaryState folds its result into the node's. Nothing is stored here, and a tap is
 * passed on to onTap.
 */
#include "app/features/autofix/page/steps/autofix_steps_summary.h"

#include <utility>

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/look/autofix_step_glyph.h"
#include "app/features/autofix/page/steps/autofix_step_texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;

namespace {

const ui::IconData kExpandMore{0xe5cf};

// Returns a translation key, not text; column() translates it when drawing. The return after the
// switch gives a value outside the listed keys the node's caption.
const char* captionOf(AutofixStepKey key) {
  switch (key) {
    case AutofixStepKey::node:
      return "autofix_short_node";
    case AutofixStepKey::russia:
      return "autofix_short_russia";
    case AutofixStepKey::internet:
      return "autofix_short_internet";
    case AutofixStepKey::devices:
      return "autofix_short_devices";
    case AutofixStepKey::solution:
      return "autofix_short_solution";
  }
  return "autofix_short_node";
}

ui::WidgetPtr column(const StepsSummary::Column& column, const toolkit::l10n::Localizations& texts) {
  // Each column takes an equal share of the row's width. A caption too wide for its share is
  // scaled down to stay whole on one line, as translations differ in length.
  return ui::Expanded::create(
      {.child = ui::Column::create(
           {.children = {StepGlyph::create({.state = column.state, .size = 20}), ui::SizedBox::create({.height = 4}),
                         ui::FittedBox::create(
                             {.fit = ui::BoxFit::scaleDown,
                              .child = ui::Text::create({.data = texts.tr(column.captionKey),
                                                         .style = t(11, {.color = kSecondaryText, .height = 1.2}),
                                                         .maxLines = 1})})}})});
}

}  // namespace

AutofixStepState StepsSummary::summaryState(const StepsSummaryProps& props, AutofixStepKey key) {
  const std::optional<AutofixStep> step = props.state ? props.state->step(key) : std::nullopt;
  // A step the backend did not report shows as skipped here, while the full card shows it as
  // pending.
  const AutofixStepState server = step ? step->state : AutofixStepState(AutofixStepState::skipped);
  if (key != AutofixStepKey::node) return server;
  // The node passing the backend's check says little when the tunnel carried nothing here.
  const bool settling = props.state && props.state->nodeSettling;
  // No tunnel result, because there are no facts or the tunnel was not up at the start, leaves the
  // backend's state alone. Otherwise the worse one shows: node ok with a failed tunnel gives fail,
  // or warn while the node settles; node skipped with a working tunnel gives ok.
  if (const std::optional<AutofixStepState> tunnel = summaryLocal(props.facts, "tunnel", settling)) {
    return worst({server, *tunnel});
  }
  return server;
}

std::vector<StepsSummary::Column> StepsSummary::columns(const StepsSummaryProps& props) {
  std::vector<Column> columns;
  // The settling flag is left at its default because it changes only the tunnel row. Without facts
  // this column is missing, so the summary has five columns, or six with facts, and one fewer when
  // the russia step is dropped.
  if (const std::optional<AutofixStepState> direct = summaryLocal(props.facts, "direct")) {
    columns.push_back({"autofix_short_network", *direct});
  }
  for (AutofixStepKey key : listedStepKeys(props.state)) columns.push_back({captionOf(key), summaryState(props, key)});
  return columns;
}

ui::WidgetPtr StepsSummary::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList glyphs;
  for (const Column& each : columns(props)) glyphs.push_back(column(each, texts));
  const ui::WidgetPtr top = ui::Row::create(
      {.children = {ui::Expanded::create({.child = ui::Text::create({.data = texts.tr("autofix_steps_done"),
                                                                     .style = t(13, {.color = kSecondaryText}),
                                                                     .maxLines = 1})}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Text::create({.data = texts.tr("autofix_steps_details"),
                                      .style = t(13, {.color = kAccent, .weight = ui::FontWeight::w600}),
                                      .maxLines = 1}),
                    ui::Icon::create({.icon = kExpandMore, .size = 18, .color = kAccent})}});
  // Opaque hit testing makes the whole card respond, including the empty space between the glyphs.
  return ui::GestureDetector::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .onTap = props.onTap,
       .behavior = ui::HitTestBehavior::opaque,
       .child = ui::Container::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12})),
            .decoration =
                ui::BoxDecoration{.color = kCardSurface,
                                  .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                                  .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kCardRadius))},
            .child =
                ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = {top, ui::SizedBox::create({.height = 10}),
                                                 ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                  .children = std::move(glyphs)})}})})});
}

}  // namespace korvel::app::autofix_page
