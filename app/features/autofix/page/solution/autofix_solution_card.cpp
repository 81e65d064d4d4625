/*
 * Builds two views: the card that presents one solution, and the pill that names a place with its
 * flag and latency. The card's build gathers its children from top to bottom, taking the badge,
 * tile, tested lines and price from helpers in the unnamed namespace and the wording from shared
 * text routines. A section that may be absent comes back as a null widget or an empty optional,
 * and its gap is added only together with it, so no double space is left behind. The helpers keep
 * no state: what they show follows from their arguments.
 */
#include "app/features/autofix/page/solution/autofix_solution_card.h"

#include <string>
#include <utility>

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/solution/autofix_place_flag.h"
#include "app/features/autofix/page/solution/autofix_route_diagram.h"
#include "app/features/autofix/page/solution/autofix_solution_icons.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;

namespace {

constexpr ui::Color kWhite{0xFFFFFFFF};
constexpr ui::Color kDeepBlue{0xFF4265E8};

// The key is compared by the text it holds, so a finder that makes its own key from the same text
// reaches the widget.
ui::KeyRef uiKey(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }
ui::WidgetPtr hgap(double width) { return ui::SizedBox::create({.width = width}); }

// A connection to verify counts as action needed whatever its kind, so a protocol change with that
// reason gets the same words as a device fix. Only the words differ between the two cases; icon
// and colour stay. The language code goes into the upper-casing because the capital of a letter
// can depend on the language, as with the Turkish i.
ui::WidgetPtr badgeLine(const AutofixSolution& solution, const Localizations& texts) {
  const bool actionNeeded = solution.kind == AutofixKind::device || solution.reason == AutofixReason::verifyConnection;
  const std::string label = upperCased(texts.tr(actionNeeded ? "autofix_action_needed" : "autofix_ready_label"),
                                       texts.languageCode());
  return ui::Row::create(
      {.key = uiKey("autofix-solution-badge"),
       .children = {ui::Icon::create({.icon = icons::verified, .size = 16, .color = kSuccess}), hgap(6),
                    ui::Flexible::create({.child = ui::Text::create(
                                              {.data = label,
                                               .style = t(12, {.color = kSuccess,
                                                               .letterSpacing = 0.8,
                                                               .weight = ui::FontWeight::w700}),
                                               .maxLines = 1,
                                               .overflow = ui::TextOverflow::ellipsis})})}});
}

// The centre alignment lets the 24-unit icon keep its size inside the fixed 44-unit square, which
// leaves 10 units on each side.
ui::WidgetPtr kindTile(AutofixKind kind) {
  return ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12)),
                                       .gradient = ui::Gradient(ui::LinearGradient{.begin = ui::Alignment::topLeft,
                                                                                   .end = ui::Alignment::bottomRight,
                                                                                   .colors = {kAccent, kDeepBlue}})},
       .width = 44,
       .height = 44,
       .child = ui::Icon::create({.icon = kindIcon(kind), .size = 24, .color = kWhite})});
}

// Keeps the order of the solution's codes and drops a code that has no text. For example,
// home_entry_ok, speed_ok and rtt give two ticked lines, because speed_ok has none. Returns null
// when nothing is left, which the card's build takes as no section at all.
ui::WidgetPtr testedLines(const AutofixSolution& solution, bool fromRussia, const Localizations& texts) {
  ui::WidgetList lines;
  for (const std::string& code : solution.tested) {
    const std::optional<std::string> line = testedLabel(texts, code, solution, fromRussia);
    if (!line) continue;
    lines.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = 6})),
         .child = ui::Row::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {ui::Icon::create({.icon = icons::tick, .size = 16, .color = kSuccess}), hgap(8),
                           ui::Expanded::create(
                               {.child = ui::Text::create({.data = *line, .style = t(13, {.color = kBodyText})})})}})}));
  }
  // This check must come before the heading goes in, otherwise the list would never be empty and a
  // heading could stand with nothing under it.
  if (lines.empty()) return nullptr;
  lines.insert(lines.begin(), ui::Text::create({.data = texts.tr("autofix_tested_title"),
                                                .style = t(13, {.color = kSecondaryText, .weight = ui::FontWeight::w600})}));
  return ui::Column::create(
      {.key = uiKey("autofix-tested"), .crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(lines)});
}

// The price line: what a purchase costs from the second period on, or that the price stays
// the same; none for a device fix or when neither applies. A purchase without a price names
// no cost (the entry options may carry none), so it gives no line of its own.
std::optional<std::string> priceText(ui::BuildContext& context, const AutofixSolution& solution,
                                     const Localizations& texts) {
  // The price must be tested for being empty as well as the purchase for being there. A purchase
  // without a price falls through to the flag below and can still give the same-price line. Any
  // period other than "year", an empty one included, reads as a month.
  if (solution.kind == AutofixKind::splitBuy && solution.purchase && !solution.purchase->price.empty()) {
    const char* line = solution.purchase->period == "year" ? "autofix_price_second_year" : "autofix_price_second_month";
    return texts.tr(line, {{"price", price(context, *solution.purchase)}});
  }
  // The device kind is ruled out here and not by the flag, so a device fix shows no price line
  // even with the flag set.
  if (solution.samePrice && solution.kind != AutofixKind::device) return texts.tr("autofix_price_same");
  return std::nullopt;
}

// Callers pass whether the kind is splitBuy, not whether a purchase is present. A splitBuy that
// only says the price stays the same is therefore still drawn with the bag and white text; the
// other kinds get the tag and the success colour.
ui::WidgetPtr priceBox(std::string text, bool buying) {
  const ui::Color colour = buying ? kWhite : kSuccess;
  return ui::Container::create(
      {.key = uiKey("autofix-price"),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
       .decoration = ui::BoxDecoration{.color = kSuccess.withOpacity(buying ? 0.06 : 0.08),
                                       .border = ui::Border::all(ui::BorderSide{.color = kSuccess.withOpacity(0.25), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .child = ui::Row::create(
           {.children = {ui::Icon::create({.key = uiKey(buying ? "autofix-price-bag" : "autofix-price-tag"),
                                           .icon = buying ? icons::shoppingBag : icons::priceTag,
                                           .size = 18,
                                           .color = buying ? kWhite : kSuccess}),
                         hgap(10),
                         ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = std::move(text),
                                                    .style = t(14, {.color = colour, .weight = ui::FontWeight::w600})})})}})});
}

}  // namespace

ui::WidgetPtr SolutionCard::build(ui::BuildContext& context) const {
  const Localizations& texts = ui::Localizations::of(context);
  const AutofixSolution& solution = props.solution;
  // These children stand in the card for every kind. The sections below are appended in the order
  // they appear on screen, so moving a block moves its section.
  ui::WidgetList children = {
      badgeLine(solution, texts),
      gap(12),
      ui::Row::create({.children = {kindTile(solution.kind), hgap(12),
                                    ui::Expanded::create({.child = ui::Text::create(
                                                              {.data = kindTitle(texts, solution, props.placeName),
                                                               .style = t(18, {.weight = ui::FontWeight::w700})})})}}),
  };
  if (solution.kind == AutofixKind::splitBuy) {
    children.push_back(gap(12));
    children.push_back(ui::Text::create({.data = texts.tr("autofix_split_why"), .style = t(14, {.weight = ui::FontWeight::w700})}));
  }
  // The kind is checked as well as the target, since other kinds may carry a target too; a
  // location change names its target in the title instead.
  if (solution.kind == AutofixKind::changeIp && solution.target) {
    children.push_back(gap(12));
    // The card's column stretches its children across the full width. The Align takes that stretch
    // and leaves the pill as wide as its content, at the reading start, which is the right edge
    // for right-to-left languages.
    children.push_back(ui::Align::create(
        {.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
         .child = PlaceRow::create({.place = *solution.target, .name = nameOf(props.placeName, solution.target)})}));
  }
  // The loop works on the list that kindBody hands back, so each paragraph can be moved out
  // instead of copied. Each one brings its own gap, and an empty list adds nothing.
  for (std::string& paragraph : kindBody(texts, solution, props.placeName, props.fromRussia)) {
    children.push_back(gap(10));
    children.push_back(ui::Text::create({.data = std::move(paragraph), .style = t(14, {.color = kBodyText})}));
  }
  // Both ends must be checked before they are dereferenced, because a split solution can come
  // without one of them; it then shows its texts and no route.
  if (solution.isSplit() && solution.entry && solution.exit) {
    children.push_back(gap(14));
    children.push_back(AutofixRouteDiagram::create({.entry = *solution.entry, .exit = *solution.exit, .placeName = props.placeName}));
  }
  if (ui::WidgetPtr tested = testedLines(solution, props.fromRussia, texts)) {
    children.push_back(gap(14));
    children.push_back(std::move(tested));
  }
  if (std::optional<std::string> line = priceText(context, solution, texts)) {
    children.push_back(gap(14));
    children.push_back(priceBox(std::move(*line), solution.kind == AutofixKind::splitBuy));
  }
  // The actions are an element made by the caller and placed as it is; with none given, the card
  // ends at the section before, without a trailing gap.
  if (props.actions) {
    children.push_back(gap(18));
    children.push_back(props.actions);
  }
  // The key carries the kind's wire text, as in "autofix-solution-split_buy", so a change of kind
  // changes the key and the framework builds a new card rather than updating the old one.
  return ui::Container::create(
      {.key = uiKey(kKeyPrefix + std::string(solution.kind.wire())),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(18)),
       .decoration = ui::BoxDecoration{.color = kCardSurface,
                                       .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kCardRadius))},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
}

ui::WidgetPtr PlaceRow::build(ui::BuildContext& context) const {
  const Localizations& texts = ui::Localizations::of(context);
  // The name sits in a Flexible so that a long one is cut with an ellipsis while a short one takes
  // only the width it needs. An Expanded would ask for all the width and work against the
  // shrinking row below.
  ui::WidgetList children = {
      placeFlag(props.place, 24), hgap(8),
      ui::Flexible::create({.child = ui::Text::create({.data = props.name,
                                                       .style = t(14, {.weight = ui::FontWeight::w700}),
                                                       .maxLines = 1,
                                                       .overflow = ui::TextOverflow::ellipsis})}),
  };
  // The separator and the latency are added together, so a place without a measurement shows no
  // dangling dot. A latency of 0 still counts as present, because the optional is tested and not
  // its number.
  if (props.place.rttMs) {
    children.push_back(ui::Text::create({.data = "  \u00B7  ", .style = t(14, {.color = kMuted})}));
    children.push_back(ui::Text::create({.data = texts.tr("autofix_rtt_short", {{"ms", std::to_string(*props.place.rttMs)}}),
                                         .style = t(14, {.color = kSuccess, .weight = ui::FontWeight::w600}),
                                         .maxLines = 1}));
  }
  // The row takes its minimum width, which makes the pill hug its flag, name and latency. The
  // padding is directional, so its uneven sides swap with the reading direction.
  return ui::Container::create(
      {.key = uiKey(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional{6, 6, 14, 6}),
       .decoration = ui::BoxDecoration{.color = kAccent.withOpacity(0.10),
                                       .border = ui::Border::all(ui::BorderSide{.color = kAccent.withOpacity(0.30), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(children)})});
}

}  // namespace korvel::app::autofix_page
