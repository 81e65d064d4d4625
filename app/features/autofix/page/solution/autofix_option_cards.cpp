/*
 * Draws the two kinds of card that offer a further solution. Both put a tile with the kind's icon,
 * a text column and a "choose" button in one row inside a frame, using the helpers below, and take
 * their wording from the kind text functions. The recommended card adds a badge above the row and
 * may add a price; the alternative card is smaller and cuts long texts. Neither remembers a
 * choice: a press goes straight to the onChoose callback from the props.
 */
#include "app/features/autofix/page/solution/autofix_option_cards.h"

#include <optional>
#include <string>
#include <utility>

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/solution/autofix_solution_icons.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;

namespace {

ui::WidgetPtr hgap(double width) { return ui::SizedBox::create({.width = width}); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The icon scales with the tile at 55 % of its side: 24.2 in the 44 tile of the recommended card,
// 19.8 in the 36 tile of the alternative one.
ui::WidgetPtr tintedTile(AutofixKind kind, ui::Color colour, double side) {
  return ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.14),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
       .width = side,
       .height = side,
       .child = ui::Icon::create({.icon = kindIcon(kind), .size = side * 0.55, .color = colour})});
}

// The key goes on the focus ring, the outermost widget, so a lookup by key finds the ring and not
// the button inside it. A null key leaves it without one. The colour is given to both the button
// and the label, because the label has a text style of its own.
ui::WidgetPtr chooseButton(ui::KeyRef key, std::string label, ui::Color colour, std::function<void()> onChoose) {
  return TvFocusRing::create(
      {.key = std::move(key),
       .borderRadius = 18,
       .child = ui::TextButton::create(
           {.onPressed = std::move(onChoose),
            .style = {.foregroundColor = colour},
            .child = ui::Text::create({.data = std::move(label),
                                       .style = t(14, {.color = colour, .weight = ui::FontWeight::w700}),
                                       .maxLines = 1})})});
}

// Takes the border and the ground as separate colours, since the recommended card tints both with
// success and the alternative card uses the page's neutral card colours. The corner radius is
// common to both.
ui::WidgetPtr framed(ui::Color border, ui::Color ground, double padding, ui::WidgetPtr child) {
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(padding)),
       .decoration = ui::BoxDecoration{.color = ground,
                                       .border = ui::Border::all(ui::BorderSide{.color = border, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kCardRadius))},
       .child = std::move(child)});
}

}  // namespace

// The line under the title depends on fromRussia alone and not on the solution's kind. The text
// column is filled completely, price included, before it is moved into the row.
ui::WidgetPtr RecommendedCard::build(ui::BuildContext& context) const {
  const Localizations& texts = ui::Localizations::of(context);
  const AutofixSolution& solution = props.solution;
  ui::WidgetList about = {
      ui::Text::create({.data = kindTitle(texts, solution, props.placeName), .style = t(15, {.weight = ui::FontWeight::w700})}),
      gap(4),
      ui::Text::create({.data = texts.tr(props.fromRussia ? "autofix_split_why_ru" : "autofix_split_why"),
                        .style = t(13, {.color = kSecondaryText})}),
  };
  // The purchase is optional, so its presence is tested before its price is read. An empty price
  // is skipped because there would be no amount to show, at best a bare currency code.
  if (solution.kind == AutofixKind::splitBuy && solution.purchase && !solution.purchase->price.empty()) {
    // Only the exact period "year" selects the yearly wording; every other value, an empty one
    // included, is shown as monthly.
    const char* line = solution.purchase->period == "year" ? "autofix_price_second_year" : "autofix_price_second_month";
    about.push_back(gap(4));
    about.push_back(ui::Text::create({.key = ui::ValueKey<std::string>::make("autofix-recommended-price"),
                                      .data = texts.tr(line, {{"price", price(context, *solution.purchase)}}),
                                      .style = t(13, {.color = kBodyText, .weight = ui::FontWeight::w600})}));
  }
  // The badge text may shrink to the space beside the icon and ends in an ellipsis, so a long
  // translation stays on one line. The language code goes along because uppercase rules differ
  // between languages, as with the Turkish dotted i.
  const ui::WidgetPtr badge = ui::Row::create(
      {.children = {ui::Icon::create({.icon = icons::thumbUp, .size = 15, .color = kSuccess}), hgap(6),
                    ui::Flexible::create({.child = ui::Text::create(
                                              {.data = upperCased(texts.tr("autofix_recommended_badge"), texts.languageCode()),
                                               .style = t(12, {.color = kSuccess,
                                                               .letterSpacing = 0.6,
                                                               .weight = ui::FontWeight::w800}),
                                               .maxLines = 1,
                                               .overflow = ui::TextOverflow::ellipsis})})}});
  // Expanded gives the text column whatever width remains after the 44 tile, the gaps of 12 and 8
  // and the button. Title and reason can therefore wrap while the button keeps its place at the
  // end.
  const ui::WidgetPtr row = ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::center,
       .children = {tintedTile(solution.kind, kSuccess, 44), hgap(12),
                    ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                       .children = std::move(about)})}),
                    hgap(8),
                    chooseButton(ui::ValueKey<std::string>::make(kChooseKey), texts.tr("autofix_choose"), kSuccess,
                                 props.onChoose)}});
  // Stretch makes the badge line and the row as wide as the card's inside, which gives Expanded
  // its width to share out.
  return framed(kSuccess.withOpacity(0.55), kSuccess.withOpacity(0.06), 14,
                ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = {badge, gap(10), row}}));
}

// Shows no price even for a purchase. Title and description are held to two lines each, which
// limits the height of the card however long a translation is.
ui::WidgetPtr AlternativeCard::build(ui::BuildContext& context) const {
  const Localizations& texts = ui::Localizations::of(context);
  const AutofixSolution& solution = props.solution;
  ui::WidgetList about = {
      ui::Text::create({.data = kindTitle(texts, solution, props.placeName),
                        .style = t(14, {.weight = ui::FontWeight::w700}),
                        .maxLines = 2,
                        .overflow = ui::TextOverflow::ellipsis}),
  };
  // The emptiness test runs before the string is moved into the text widget, and gap and line are
  // added together, so a kind without a description leaves the title alone.
  if (std::string line = kindShort(texts, solution); !line.empty()) {
    about.push_back(gap(2));
    about.push_back(ui::Text::create({.data = std::move(line),
                                      .style = t(12, {.color = kSecondaryText}),
                                      .maxLines = 2,
                                      .overflow = ui::TextOverflow::ellipsis}));
  }
  // The button gets a null key here, unlike the fixed kChooseKey above: several alternatives can
  // be on the page at once, and a fixed key would be the same on each of them.
  return framed(kCardBorder, kCardSurface, 10,
                ui::Row::create({.children = {tintedTile(solution.kind, kAccent, 36), hgap(10),
                                              ui::Expanded::create({.child = ui::Column::create(
                                                                        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                         .children = std::move(about)})}),
                                              hgap(6),
                                              chooseButton(nullptr, texts.tr("autofix_choose"), kAccent, props.onChoose)}}));
}

}  // namespace korvel::app::autofix_page
