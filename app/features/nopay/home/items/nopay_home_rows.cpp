/*
 * Draws the test drive's rows from props and, for the trial row and the heading, from a home view.
 * The wording is worked out apart from the widgets: nopayTrialRowLines and nopaySignedInSubline
 * turn a view into plain values, and the build methods only lay these out. So a change to what a
 * row says belongs in those functions, and a change to how it looks belongs in build.
 */
#include "app/features/nopay/home/items/nopay_home_rows.h"

#include <utility>

#include "app/features/nopay/home/card/nopay_bc_home_texts.h"
#include "app/features/nopay/home/card/nopay_card_icons.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/buttons/location_tile.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "lib/text/ascii_case.h"
#include "lib/text/ascii_class.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;

namespace {

// The size is counted in bytes, so a single two-byte UTF-8 character passes the first test and is
// turned down by the letter checks.
bool twoLetters(const std::string& code) {
  return code.size() == 2 && text::isAsciiLetter(code[0]) && text::isAsciiLetter(code[1]);
}

}  // namespace

ui::WidgetPtr NopayStartRow::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // Only an unset title falls back to the row's own wording. A title set to an empty string is
  // used as it is, and the same goes for the caption.
  const std::string title = props.title ? *props.title : npTr(texts, "start_button");
  const std::string caption =
      props.caption ? *props.caption : npTr(texts, "start_caption", {{"minutes", std::to_string(props.minutes)}});
  // The height is fixed, so title and caption each stay on one line and end in an ellipsis.
  // Expanded gives them the width left over by the icon and the gap, which is what lets them be
  // cut instead of overflowing the row.
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 18})),
       .decoration = ui::BoxDecoration{.borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16)),
                                       .gradient = ui::LinearGradient{.colors = {KorvelPalette::accent,
                                                                                 KorvelPalette::accentFace}}},
       .height = kHeight,
       .child = ui::Row::create(
           {.children = {ui::Icon::create({.icon = props.icon ? *props.icon : NopayCardIcons::bolt,
                                           .size = 24,
                                           .color = KorvelPalette::white}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.mainAxisAlignment = ui::MainAxisAlignment::center,
                                                    .mainAxisSize = ui::MainAxisSize::min,
                                                    .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = {ui::Text::create(
                                                                     {.data = title,
                                                                      .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                                             .fontSize = 16,
                                                                                             .fontWeight = ui::FontWeight::w700},
                                                                      .maxLines = 1,
                                                                      .overflow = ui::TextOverflow::ellipsis}),
                                                                 ui::Text::create(
                                                                     {.data = caption,
                                                                      .style = ui::TextStyle{.color = ui::Color(0xD9FFFFFF),
                                                                                             .fontSize = 12},
                                                                      .maxLines = 1,
                                                                      .overflow = ui::TextOverflow::ellipsis})}})})}})});
  // The height factor of 1 makes Center as tall as the button instead of filling the height it is
  // offered. The width stops at 420: in a space 1100 wide, 340 stays free on each side. The ring
  // radius repeats the 16 of the face's corners, so the two should change together.
  return ui::Center::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .heightFactor = 1.0,
       .child = ui::ConstrainedBox::create(
           {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
            .child = pressable({.onPressed = props.onTap, .ringRadius = 16}, std::move(face))})});
}

// Works through the lines one by one, leaving a field unset when the view has nothing for it; only
// the title always gets a text. The offset turns the end time into a clock time, and passing a
// fixed one makes the result independent of the machine's time zone.
NopayTrialRowLines nopayTrialRowLines(const NopayHomeView& view, const Localizations& texts,
                                      const time::UtcOffsetAt& offset) {
  NopayPlace place = view.exit;
  // Only the picking stage borrows the pick's exit, and it may not have one yet either. The place
  // is then empty and the title falls back to the picking text.
  if (view.stage == NopayHomeStage::picking && view.exit.isEmpty()) place = view.pick.exit.value_or(NopayPlace{});
  NopayTrialRowLines row;
  // This looks at the country name, not at the stage, so a place without one gets the picking
  // title in other stages as well.
  row.title = place.countryName.empty() ? npTr(texts, "row_picking_title") : place.countryName;
  if (!place.cityName.empty()) row.subtitle = place.cityName;
  // Needs both an entry and its city, as the line's text is built around the city name.
  if (view.entry && !view.entry->cityName.empty()) {
    row.entryLine = npTr(texts, "row_entry", {{"city", view.entry->cityName}});
  }
  // A code "DE" becomes "de", while "" or "DEU" leaves the flag unset.
  if (twoLetters(place.country)) row.flag = text::asciiLower(place.country);
  // The order decides which tail wins. While picking it is the minutes on offer, even if the view
  // already has an end time. After that comes the text from nopayBcRowTail, if there is one, then
  // the end time; with none of these the tail stays unset.
  if (view.stage == NopayHomeStage::picking) {
    row.tail = npTr(texts, "row_minutes", {{"minutes", std::to_string(view.minutes)}});
  } else if (std::optional<std::string> paused = nopayBcRowTail(view, texts)) {
    row.tail = std::move(paused);
  } else if (view.endsAt) {
    row.tail = npTr(texts, "row_until", {{"time", npClock(*view.endsAt, offset)}});
  }
  return row;
}

// Passes no offset, so the end time is shown in the time zone of the process. Tapping the tile and
// tapping its gear go to separate callbacks.
ui::WidgetPtr NopayTrialLocationRow::build(ui::BuildContext& context) const {
  const NopayTrialRowLines row = nopayTrialRowLines(props.view, ui::Localizations::of(context));
  return LocationTile::create({.key = ui::ValueKey<std::string>::make(kKey),
                               .title = row.title,
                               .city = row.subtitle,
                               .entryLine = row.entryLine,
                               .countryCode = row.flag,
                               .splitTunneling = props.view.localDirect,
                               .statusText = row.tail,
                               .onPressed = props.onTap,
                               .onTrailingPressed = props.onGear,
                               .trailingIcon = std::string(kGearAsset)});
}

// Joins the parts with a middle dot only when both are there. With the city "Paris" and a pair,
// the line is "Paris", the dot and the entry text; without a city it is the entry text alone, and
// without a pair just "Paris". The entry is read without a check of its own, so isPair() has to be
// true only when the view has an entry.
std::string nopaySignedInSubline(const NopayHomeView& view, const Localizations& texts) {
  std::string line = view.exit.cityName;
  if (view.isPair()) {
    const std::string entry = npTr(texts, "row_entry", {{"city", view.entry->cityName}});
    line = line.empty() ? entry : line + " \u00B7 " + entry;
  }
  return line;
}

// Collects the lines in a list first, because the second one is optional.
ui::WidgetPtr NopaySignedInHeading::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  ui::WidgetList lines;
  lines.push_back(ui::Text::create({.data = props.view.exit.countryName,
                                    .style = ui::TextStyle{.color = KorvelPalette::white,
                                                           .fontSize = 24,
                                                           .fontWeight = ui::FontWeight::w700},
                                    .textAlign = ui::TextAlign::center,
                                    .maxLines = 1,
                                    .overflow = ui::TextOverflow::ellipsis}));
  const std::string sub = nopaySignedInSubline(props.view, texts);
  // The gap is added together with the second line, so a heading with only a country has no empty
  // space under it.
  if (!sub.empty()) {
    lines.push_back(ui::SizedBox::create({.height = 2}));
    lines.push_back(ui::Text::create({.data = sub,
                                      .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 14},
                                      .textAlign = ui::TextAlign::center,
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis}));
  }
  // The side padding keeps long names off the edges, and the column takes only the height of its
  // lines. The list is moved into the column, so lines must not be used after this.
  return ui::Padding::create({.key = ui::ValueKey<std::string>::make(kKey),
                              .padding = ui::EdgeInsets::symmetric({.horizontal = 20}),
                              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                           .crossAxisAlignment = ui::CrossAxisAlignment::center,
                                                           .children = std::move(lines)})});
}

}  // namespace korvel::app
