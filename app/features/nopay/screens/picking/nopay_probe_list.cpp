/*
 * Shows how the candidate servers answered: as a progress line during the search, as a short list
 * after it, and as a full list in a sheet. ProbeList::build chooses between the first two from the
 * pick, and AllProbes draws whatever rows it is given. Both lists draw their entries through
 * ProbeRow, so a change there shows in both. The way to the sheet leads through the owner: the
 * button calls onShowAll, and the page answers by passing sorted rows to openAllProbes.
 */
#include "app/features/nopay/screens/picking/nopay_probe_list.h"

#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/screens/picking/nopay_probe_order.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::nopay_picking {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using toolkit::l10n::Localizations;

namespace {

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

// The switch has no default, so a compiler can point out a tone that was added but not handled;
// the last return gives any value outside the enum the neutral colour.
ui::Color toneColour(NopayProbeTone tone) {
  switch (tone) {
    case NopayProbeTone::fast:
      return kGood;
    case NopayProbeTone::slow:
      return NopaySheetLook::orange;
    case NopayProbeTone::muted:
      return kMuted;
  }
  return kMuted;
}

std::string resultText(const Localizations& texts, const NopayProbeRow& row) {
  // `ok` has three states: unset while the answer is pending, true for a working answer, false for
  // a failed one. The first test asks whether there is a value, the next one reads it, so their
  // order matters.
  if (!row.ok) return "…";
  // A working row without a time reads as 0 instead of reading an empty optional.
  if (*row.ok) return npTr(texts, "ms", {{"ms", std::to_string(row.ms.value_or(0))}});
  return npTr(texts, "pick_no_answer");
}

// With no exit chosen, no row matches; the first test also guards the dereference.
bool isExit(const NopayProbeRow& row, const std::optional<NopayPlace>& exit) { return exit && row.place == *exit; }

// The summary above the rows: how many working answers, and the slowest answer's time once
// every candidate answered.
ui::WidgetPtr pill(const Localizations& texts, const NopayPickView& pick, int total) {
  const int ok = pick.singlesAnswered();
  std::string text;
  // This text names the slowest time, so it needs that value as well as a working answer.
  // Otherwise only the two counts are given.
  if (ok > 0 && pick.slowestMs) {
    text = npTr(texts, "pick_answered",
                {{"ok", std::to_string(ok)},
                 {"total", std::to_string(total)},
                 {"sec", nopayPickSeconds(*pick.slowestMs, npTr(texts, "decimal_point"))}});
  } else {
    text = npTr(texts, "pick_none_answered", {{"ok", std::to_string(ok)}, {"total", std::to_string(total)}});
  }
  const ui::Color colour = ok > 0 ? kGood : KorvelPalette::mutedBlue;
  // Align lets the pill shrink to its text although the column around it stretches its children,
  // and centerStart puts it on the side where reading begins.
  return ui::Align::create(
      {.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
       .child = ui::Container::create(
           {.key = keyed(ProbeList::kPillKey),
            .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 4})),
            .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.14),
                                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
            .child =
                ui::Text::create({.data = std::move(text), .style = kitText(12, colour, ui::FontWeight::w600)})})});
}

}  // namespace

// Draws flag, name and result on one line. The name takes the spare width, which pushes the
// results to the far edge and lines them up across rows; a long name is cut before it can push the
// result out. The current row is told apart by weight, a stronger name colour and a check.
ui::WidgetPtr ProbeRow::build(ui::BuildContext& context) const {
  const Localizations& texts = ui::Localizations::of(context);
  const NopayProbeRow& row = props.row;
  const ui::Color tone = toneColour(nopayProbeTone(row));
  ui::WidgetList parts = {
      npFlag(row.place.country, props.flagSize), ui::SizedBox::create({.width = 8}),
      ui::Expanded::create(
          {.child = ui::Text::create({.data = row.place.label(),
                                      .style = kitText(props.textSize, props.current ? kText : kText.withOpacity(0.8),
                                                       props.current ? ui::FontWeight::w700 : ui::FontWeight::w400),
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis})}),
      ui::SizedBox::create({.width = 8})};
  if (props.current) {
    // The check grows with the text: at the sheet's text size of 14 it is 15.
    parts.push_back(ui::Icon::create({.icon = AppIcons::checkCircle, .size = props.textSize + 1, .color = kGood}));
    parts.push_back(ui::SizedBox::create({.width = 4}));
  }
  parts.push_back(ui::Text::create(
      {.data = resultText(texts, row),
       .style = kitText(props.textSize, tone, props.current ? ui::FontWeight::w700 : ui::FontWeight::w600)}));
  return ui::Row::create({.children = std::move(parts)});
}

// Has three outcomes, tested in this order: nothing without single candidates, a progress line
// until the search has its answer, then the summary with the short list.
ui::WidgetPtr ProbeList::build(ui::BuildContext& context) const {
  const Localizations& texts = ui::Localizations::of(context);
  const NopayPickView& pick = props.pick;
  const std::vector<NopayProbeRow> singles = nopaySingleRows(pick);
  // Leaving here keeps a count of 0 out of 0 from being shown.
  if (singles.empty()) return ui::SizedBox::create({});
  const int total = static_cast<int>(singles.size());
  if (!pick.answered) {
    int done = 0;
    // Counts the rows that have a result, not those that work: `row.ok` asks whether the optional
    // is set. With 5 working, 2 failed and 3 pending rows, 7 of 10 are done.
    for (const NopayProbeRow& row : singles) done += row.ok ? 1 : 0;
    return ui::Text::create(
        {.key = keyed(kProgressKey),
         .data = npTr(texts, "pick_progress", {{"done", std::to_string(done)}, {"total", std::to_string(total)}}),
         .style = kitText(13, kMuted)});
  }
  // The rows are sorted before the short list is taken from them. The exit is passed along as
  // well, and the same value marks the current row below.
  const std::vector<NopayProbeRow> shown = nopayShownProbes(nopaySortedSingles(pick), pick.exit);
  // The summary counts all single candidates, not just the rows shown under it.
  ui::WidgetList column = {pill(texts, pick, total)};
  for (const NopayProbeRow& row : shown) {
    column.push_back(ui::SizedBox::create({.height = 8}));
    column.push_back(ProbeRow::create({.row = row, .current = isExit(row, pick.exit)}));
  }
  // The button appears only when the short list leaves something out. Its label gives the full
  // count, not the hidden rest: with 4 of 12 shown it says 12.
  if (static_cast<int>(shown.size()) < total) {
    column.push_back(ui::SizedBox::create({.height = 4}));
    column.push_back(ui::Align::create(
        {.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
         .child = TriplyTextButton::create({.key = keyed(kShowAllKey),
                                            .label = npTr(texts, "pick_show_all", {{"n", std::to_string(total)}}),
                                            .onPressed = props.onShowAll})}));
  }
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(column)});
}

// Draws the rows in the order received, without sorting or filtering, so the caller decides the
// order. An empty list gives just the title with a count of 0.
ui::WidgetPtr AllProbes::build(ui::BuildContext& context) const {
  const Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList column = {
      ui::Text::create({.data = npTr(texts, "pick_all_title", {{"n", std::to_string(props.rows.size())}}),
                        .style = kitText(17, kText, ui::FontWeight::w700)})};
  column.push_back(ui::SizedBox::create({.height = 6}));
  for (const NopayProbeRow& row : props.rows) {
    // Worked out once and used twice, so the card's border and the row inside it agree on which
    // one is current.
    const bool current = isExit(row, props.exit);
    column.push_back(ui::SizedBox::create({.height = 8}));
    column.push_back(ui::Container::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
         .decoration = ui::BoxDecoration{.color = current ? kAccent.withOpacity(0.10) : kFaint,
                                         .border = ui::Border::all(ui::BorderSide{
                                             .color = current ? kAccent : kCardBorder, .width = current ? 1.5 : 1.0}),
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
         .child = ProbeRow::create({.row = row, .current = current, .textSize = 14, .flagSize = 17})}));
  }
  return ui::Column::create({.key = keyed(kKey),
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(column)});
}

// Takes the rows and the exit by value because the sheet outlives this call; they move into the
// builder, which then owns them.
toolkit::async::Future<void> openAllProbes(ui::BuildContext& context, std::vector<NopayProbeRow> rows,
                                           std::optional<NopayPlace> exit) {
  toolkit::async::Future<std::any> closed =
      openNopaySheet(context,
                     [rows = std::move(rows), exit = std::move(exit)](ui::BuildContext&) -> ui::WidgetPtr {
                       // Copies the captured values instead of moving them out, because the
                       // builder may run again for a redraw and must still have its rows.
                       return AllProbes::create({.rows = rows, .exit = exit});
                     },
                     {.tall = true});
  // Drops the sheet's untyped result, so the caller learns only that the sheet has closed.
  return closed.then([](const std::any&) {});
}

}  // namespace korvel::app::nopay_picking
