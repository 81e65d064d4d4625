/*
 * Turns a home view into a card of rows: one for each check chip, then the speed, then the exit
 * address. ChecksList::build walks the view and hands each piece to a helper, which picks the
 * icon, title, note and trailing widget and passes them as props to Row. Row::build alone decides
 * the layout, in one of three text forms. Nothing is cached, so a changed result shows up when the
 * list is built again with a new view.
 */
#include "app/features/nopay/flow_c/checks/nopay_c_checks_list.h"

#include <utility>

#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_c/checks/nopay_c_look.h"
#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using Texts = toolkit::l10n::Localizations;

namespace {

// Shared by the settled marks; the pending spinner sets its own smaller size, 14.
constexpr double kMarkSize = 18;

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// The switch has no default, so a compiler that checks enum switches can point out a category
// added later. The return after it covers values outside the enum.
ui::IconData iconOf(NopayCheckCategory category) {
  switch (category) {
    case NopayCheckCategory::foreign: return nopay_c_look::globe;
    case NopayCheckCategory::video: return nopay_c_look::play;
    case NopayCheckCategory::social: return nopay_c_look::people;
    case NopayCheckCategory::messenger: return nopay_c_look::chat;
    case NopayCheckCategory::localDirect: return nopay_c_look::house;
    case NopayCheckCategory::speed: return nopay_c_look::speed;
  }
  return nopay_c_look::globe;
}

// The mark keys name a state, not a row, so two passed checks carry the same key. To find one
// row's mark, search inside that row's key.
ui::WidgetPtr markOf(NopayChipState state) {
  switch (state) {
    // Both states get the same green check; chipRow still tells them apart, since only ok can show
    // a time.
    case NopayChipState::ok:
    case NopayChipState::applied:
      return ui::Icon::create({.key = keyed(ChecksList::kOkMark), .icon = kCheck, .size = kMarkSize, .color = kGood});
    case NopayChipState::failed:
      return ui::Icon::create({.key = keyed(ChecksList::kFailedMark), .icon = kCross, .size = kMarkSize, .color = kFailure});
    case NopayChipState::unverified:
      return ui::Icon::create(
          {.key = keyed(ChecksList::kUnverifiedMark), .icon = kQuestion, .size = kMarkSize, .color = kMuted});
    case NopayChipState::pending:
      return ui::CircularProgressIndicator::create(
          {.key = keyed(ChecksList::kPendingMark), .color = kMuted, .strokeWidth = 1.5, .size = 14});
  }
  // Reached only by a value outside the enum. Row::build takes a null trailing widget to mean none
  // and leaves out its gap as well.
  return nullptr;
}

ui::WidgetPtr chipRow(const Texts& texts, const NopayHomeView& view, const NopayChip& chip) {
  // The key comes from the category alone, so two chips of one category would give two sibling
  // rows the same key.
  const std::string key = std::string(ChecksList::kRowKeyPrefix) + std::string(nopayCheckEventKey(chip.category));
  const std::string title = npCheckName(texts, chip.category, view.homeCountryName);
  // This row returns early with a fixed explanation under its title, so a measured time is not
  // shown for it even if there is one.
  if (chip.category == NopayCheckCategory::localDirect) {
    return Row::create({.key = keyed(key),
                        .icon = iconOf(chip.category),
                        .title = title,
                        .note = npBcTr(texts, "c3_direct_note"),
                        .stacked = true,
                        .trailing = markOf(chip.state)});
  }
  // The note stays empty unless the check is ok, the view has its bcView part and that part holds
  // a time for this category. The null test has to come before the map is read.
  std::optional<std::string> note;
  if (chip.state == NopayChipState::ok && view.bcView) {
    const auto& times = view.bcView->checkMs;
    if (const auto at = times.find(chip.category); at != times.end()) note = nopayCSeconds(texts, at->second);
  }
  return Row::create({.key = keyed(key),
                      .icon = iconOf(chip.category),
                      .title = title,
                      .note = std::move(note),
                      .trailing = markOf(chip.state)});
}

// A missing bcView and a missing measurement look the same here: both show the "measuring" text.
// The test is for presence, not size, so a measured 0 is shown as a number. This row has a text
// where the chip rows have a mark.
ui::WidgetPtr speedRow(const Texts& texts, const NopayHomeView& view) {
  const std::optional<std::int64_t> mbps = view.bcView ? view.bcView->mbps : std::nullopt;
  ui::WidgetPtr trailing =
      mbps ? ui::Text::create({.data = npBcTr(texts, "c3_mbps", {{"n", std::to_string(*mbps)}}),
                               .style = kitText(13, kGood, ui::FontWeight::w700)})
           : ui::Text::create({.data = npBcTr(texts, "c3_speed_measuring"), .style = kitText(13, kMuted)});
  return Row::create({.key = keyed(std::string(ChecksList::kRowKeyPrefix) + "speed"),
                      .icon = iconOf(NopayCheckCategory::speed),
                      .title = npTr(texts, "check_speed"),
                      .trailing = std::move(trailing)});
}

// The flag and country name go in as extras, so they follow the title and can move to the next
// line on a narrow window. There is no trailing widget, because the address is not a check with a
// result.
ui::WidgetPtr addressRow(const Texts& texts, const NopayHomeView& view) {
  return Row::create({.key = keyed(std::string(ChecksList::kRowKeyPrefix) + "address"),
                      .icon = nopay_c_look::pin,
                      .title = npBcTr(texts, "c3_address"),
                      .extras = {npFlag(view.exit.country, 16),
                                 ui::Text::create({.data = view.exit.countryName,
                                                   .style = kitText(14, kText, ui::FontWeight::w600),
                                                   .maxLines = 2,
                                                   .overflow = ui::TextOverflow::ellipsis})}});
}

ui::TextStyle titleStyle() { return kitText(14, kText, ui::FontWeight::w600); }

}  // namespace

// In this namespace a plain Row means this class, while ui::Row is the toolkit's layout widget;
// build uses the second to lay out the first.
ui::WidgetPtr Row::build(ui::BuildContext&) const {
  ui::WidgetPtr tile = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = kFaint,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
       .width = kTile,
       .height = kTile,
       .child = ui::Icon::create({.icon = props.icon, .size = 18, .color = kText.withOpacity(0.85)})});

  ui::WidgetPtr text;
  // The forms exclude each other in this order: stacked ignores the extras, and a row with extras
  // ignores its note. A new kind of row that needs both has to change this choice.
  if (props.stacked) {
    ui::WidgetList lines = {ui::Text::create(
        {.data = props.title, .style = titleStyle(), .maxLines = 1, .overflow = ui::TextOverflow::ellipsis})};
    if (props.note) {
      lines.push_back(ui::Text::create(
          {.data = *props.note, .style = kitText(12, kMuted), .maxLines = 1, .overflow = ui::TextOverflow::ellipsis}));
    }
    text = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(lines)});
  } else if (!props.extras.empty()) {
    // The extras follow the title on its line and wrap with it.
    ui::WidgetList pieces = {ui::Text::create(
        {.data = props.title, .style = titleStyle(), .maxLines = 2, .overflow = ui::TextOverflow::ellipsis})};
    // The extras are copied, not moved, because build is const and may run again on the same
    // props. The trailing widget below is copied for the same reason.
    for (const ui::WidgetPtr& extra : props.extras) pieces.push_back(extra);
    text = ui::Wrap::create({.spacing = 6,
                             .runSpacing = 2,
                             .crossAxisAlignment = ui::WrapCrossAlignment::center,
                             .children = std::move(pieces)});
  } else {
    ui::TextSpan span{.text = props.title, .style = titleStyle()};
    // Title and note share one paragraph, so the note runs on after the title, and the limit of
    // two lines with its ellipsis covers both together. The joining space is added only when there
    // is a note.
    if (props.note) {
      span.children.push_back({.text = " "});
      span.children.push_back({.text = *props.note, .style = kitText(12, kMuted)});
    }
    text = ui::Text::create({.span = std::move(span), .maxLines = 2, .overflow = ui::TextOverflow::ellipsis});
  }

  // Expanded gives the text whatever width the tile, gaps and trailing widget leave. That bound
  // makes wrapping and the ellipsis work and keeps the trailing widget at the row's end.
  ui::WidgetList row = {std::move(tile), ui::SizedBox::create({.width = 12}), ui::Expanded::create({.child = std::move(text)})};
  if (props.trailing) {
    row.push_back(ui::SizedBox::create({.width = 10}));
    row.push_back(props.trailing);
  }
  return ui::Container::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 9})),
                                .child = ui::Row::create({.children = std::move(row)})});
}

ui::WidgetPtr ChecksList::build(ui::BuildContext& context) const {
  const Texts& texts = ui::Localizations::of(context);
  const NopayHomeView& view = props.view;
  ui::WidgetList rows;
  // Chips keep the order they have in the view. The two rows after them do not depend on the
  // chips: four chips give six rows, and no chips still give two.
  for (const NopayChip& chip : view.chips) rows.push_back(chipRow(texts, view, chip));
  rows.push_back(speedRow(texts, view));
  rows.push_back(addressRow(texts, view));
  // Stretch makes every row as wide as the card, so the trailing marks line up at its edge. The 6
  // of padding here adds to each row's own 9, which leaves 15 above the first row's content and
  // below the last.
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 6})),
       .decoration = ui::BoxDecoration{.color = nopay_c_look::card,
                                       .border = ui::Border::all(ui::BorderSide{.color = nopay_c_look::cardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(18))},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
}

}  // namespace korvel::app::detail
