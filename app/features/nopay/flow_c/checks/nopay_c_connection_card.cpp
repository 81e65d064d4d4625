/*
 * Lays out a round badge beside a column of details, all from the props. The status and the places
 * come from the view, while the clock, its colour and the stage's total come from the page values.
 * The helper functions only turn their arguments into widgets and nothing is stored between
 * builds, so the countdown moves only when the card is built again with new values.
 */
#include "app/features/nopay/flow_c/checks/nopay_c_connection_card.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_c/checks/nopay_c_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

constexpr double kBadge = 52;
// The font size of the countdown; the character widths below are shares of it and scale with it.
constexpr double kDigitsSize = 34;
// Each digit takes the same room, so the countdown does not shift as it runs.
constexpr double kDigitWidth = 0.62 * kDigitsSize;
// A colon needs less room than a digit: 11.56 against 21.08. "12:34" is thus 4 * 21.08 + 11.56 =
// 95.88 wide, as is any other text of four digits and a colon.
constexpr double kColonWidth = 0.34 * kDigitsSize;

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// One tint colours the fill, the ring and the icon, at different opacities. Every look other than
// connected gets the idle tint.
ui::WidgetPtr powerBadge(bool connected) {
  const ui::Color tint = connected ? kGood : nopay_c_look::idle;
  return ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = tint.withOpacity(0.16),
                                       .border = ui::Border::all(ui::BorderSide{.color = tint.withOpacity(0.5), .width = 1.5}),
                                       .shape = ui::BoxShape::circle},
       .width = kBadge,
       .height = kBadge,
       .child = ui::Icon::create({.icon = nopay_c_look::power, .size = 26, .color = tint})});
}

// "MM:SS" with every character in a box of its own width; always left to right.
ui::WidgetPtr countdownDigits(const std::string& text, ui::Color colour) {
  // The text is split by char, so it has to be plain ASCII; a character of several bytes would be
  // torn into broken pieces.
  ui::WidgetList glyphs;
  for (char c : text) {
    glyphs.push_back(ui::SizedBox::create(
        {.width = c == ':' ? kColonWidth : kDigitWidth,
         .child = ui::Center::create({.child = ui::Text::create(
                                          {.data = std::string(1, c),
                                           .style = kitText(kDigitsSize, colour, ui::FontWeight::w700, 1.1),
                                           .maxLines = 1})})}));
  }
  // The single characters are hidden from screen readers and the whole text is given as the label,
  // so that a reader speaks one time instead of separate digits.
  return ui::Semantics::create(
      {.key = keyed(ConnectionCard::kCountdownKey),
       .excludeSemantics = true,
       .label = text,
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .textDirection = ui::TextDirection::ltr,
                                 .children = std::move(glyphs)})});
}

ui::WidgetPtr smallText(std::string text, ui::Color colour, int lines = 1) {
  return ui::Text::create(
      {.data = std::move(text), .style = kitText(13, colour), .maxLines = lines, .overflow = ui::TextOverflow::ellipsis});
}

// For a pair the row reads entry flag, arrow, exit flag, then words naming the entry; otherwise
// just the exit flag and fixed words. The exit flag is added after the branch because both forms
// need it.
ui::WidgetPtr routeLine(ui::BuildContext& context, const toolkit::l10n::Localizations& texts, const NopayHomeView& v) {
  const double flag = ConnectionCard::kFlagSize;
  ui::WidgetList parts;
  std::string words;
  if (v.isPair()) {
    // Read only after isPair(), which therefore must imply that an entry is set.
    const NopayPlace& entry = *v.entry;
    const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
    parts.push_back(npFlag(entry.country, flag));
    parts.push_back(ui::SizedBox::create({.width = 4}));
    // The row itself runs from right to left in such languages, so the arrow has to turn as well
    // to keep pointing from the entry to the exit.
    parts.push_back(ui::Icon::create({.icon = rtl ? ui::Icons::arrowBack : kArrow, .size = 12, .color = kMuted}));
    parts.push_back(ui::SizedBox::create({.width = 4}));
    // An entry without a city name is shown by its country's name.
    words = npBcTr(texts, "c3_entry", {{"city", entry.cityName.empty() ? entry.countryName : entry.cityName}});
  } else {
    words = npBcTr(texts, "c3_draxo");
  }
  parts.push_back(npFlag(v.exit.country, flag));
  parts.push_back(ui::SizedBox::create({.width = 8}));
  // Takes the width the flags leave, so that long words wrap to a second line and then end in an
  // ellipsis.
  parts.push_back(ui::Flexible::create({.child = smallText(std::move(words), kMuted, 2)}));
  return ui::Row::create({.children = std::move(parts)});
}

}  // namespace

ui::WidgetPtr ConnectionCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const NopayHomeView& v = props.view;
  const NopayCPageValues& values = props.values;
  // Decides the badge's tint, the status words and their colour together, so these cannot
  // disagree.
  const bool connected = v.look == NopayTunnelLook::connected;

  ui::WidgetList time = {countdownDigits(npCountdown(values.remaining), values.soon ? nopay_c_look::warning : kText)};
  // With no known stage length the countdown stands alone, without a total after it.
  if (values.stageSeconds) {
    // The total is never less than the time left: with 310 seconds remaining of a 300 second stage
    // it becomes 310, so the card does not show more time left than the whole.
    const std::int64_t total = std::max(values.remaining, *values.stageSeconds);
    time.push_back(ui::SizedBox::create({.width = 8}));
    time.push_back(ui::Flexible::create(
        {.child = smallText(npBcTr(texts, "c3_of", {{"total", npCountdown(total)}}), kMuted)}));
  }
  ui::WidgetList details = {
      ui::Text::create({.data = connected ? npBcTr(texts, "c3_connected") : npTr(texts, "row_connecting"),
                        .style = kitText(13, connected ? kGood : kMuted, ui::FontWeight::w600),
                        .maxLines = 1,
                        .overflow = ui::TextOverflow::ellipsis}),
      ui::SizedBox::create({.height = 2}),
      ui::Row::create({.children = std::move(time)}),
      ui::SizedBox::create({.height = 4}),
      ui::Text::create({.data = v.exit.label(),
                        .style = kitText(15, kText, ui::FontWeight::w600),
                        .maxLines = 1,
                        .overflow = ui::TextOverflow::ellipsis}),
      ui::SizedBox::create({.height = 6}),
      routeLine(context, texts, v),
  };
  // Expanded gives the details a bounded width beside the badge; the ellipses and the Flexible
  // parts inside them depend on that bound.
  return ui::Container::create(
      {.key = keyed(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = nopay_c_look::card,
                                       .border = ui::Border::all(ui::BorderSide{.color = nopay_c_look::cardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
       .child = ui::Row::create({.children = {powerBadge(connected), ui::SizedBox::create({.width = 14}),
                                              ui::Expanded::create({.child = ui::Column::create(
                                                                        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                         .children = std::move(details)})})}})});
}

}  // namespace korvel::app::detail
