/*
 * Builds the widget tree of the order plan card from its props alone: a heading, one row for each
 * pick and, while the list has room, the button that toggles adding. The card keeps no state of
 * its own. Taps leave through the callbacks in the props with the row's index, and a change
 * becomes visible only when the owner builds the card again with new props. Row order is route
 * order, so a pick's index decides its badge number, its role text and the keys of its row and
 * remove button.
 */
#include "app/pages/settings/change_location/orders/order_plan_card.h"

#include <string>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/upper_case.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Above this text scale the role may shrink to fit its line.
constexpr double kRoleShrinkScale = 1.15;

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// All text of the card gets its style here, so the font family stays the same throughout; the
// weight is regular unless the caller asks for another.
ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// A fixed 24 by 24 circle with the number centred in it. The number is drawn as given, so the
// caller turns the zero-based index into a one-based one. The circle does not grow with the text
// scale.
ui::WidgetPtr numberBadge(int number, bool highlighted) {
  return ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = highlighted ? KorvelPalette::accent : KorvelPalette::base,
                                       .shape = ui::BoxShape::circle},
       .width = 24,
       .height = 24,
       .child = ui::Text::create({.data = std::to_string(number), .style = style(KorvelPalette::white, 12, ui::FontWeight::w700)})});
}

}  // namespace

// An owned entry service is not among the picks but still takes the first place of the route, so
// it shifts each pick one place on. Without it, indexes 0, 1 and 2 give entry, main and exit; with
// it, index 0 becomes place 1 and gives main, and index 1 already gives exit. Every place from 2
// on is an exit.
std::string OrderPlanCard::roleKey(int index, bool ownedEntry) {
  const int place = index + (ownedEntry ? 1 : 0);
  if (place == 0) return "best_location_plan_entry";
  if (place == 1) return "best_location_plan_main";
  return "best_location_plan_exit";
}

// Texts, language and text scale are read from the ambient context on every build. An empty pick
// list is valid here: the heading then shows a count of 0 and only the add button follows.
ui::WidgetPtr OrderPlanCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string language = texts.languageCode();
  const double scale = ui::MediaQuery::textScaleFactorOf(context);
  // Signed, because it is compared with the int indexes of the props and the callbacks.
  const int count = static_cast<int>(props.picks.size());

  ui::WidgetList rows;
  rows.push_back(ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Icon::create({.icon = AppIcons::alternateRoute, .size = 22, .color = KorvelPalette::caption}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create({.child = ui::Column::create(
                                              {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                               .children = {ui::Text::create(
                                                                {.data = texts.tr("best_location_plan_title",
                                                                                  {{"count", std::to_string(count)}}),
                                                                 .style = style(KorvelPalette::white, 16, ui::FontWeight::w700)}),
                                                            ui::SizedBox::create({.height = 2}),
                                                            ui::Text::create(
                                                                {.data = props.adding ? texts.tr("best_location_plan_adding")
                                                                                      : texts.tr("best_location_plan_hint"),
                                                                 .style = style(props.adding ? KorvelPalette::accent
                                                                                             : KorvelPalette::muted,
                                                                                13)})}})})}}));
  rows.push_back(ui::SizedBox::create({.height = 12}));

  for (int index = 0; index < count; ++index) {
    const LocationPair& pick = props.picks[static_cast<std::size_t>(index)];
    // The selected index keeps its value while adding, so the highlight returns to the same row
    // when adding is cancelled. An index outside the list simply highlights nothing.
    const bool highlighted = index == props.selectedIndex && !props.adding;
    // Without a label callback the raw id stands in, so the row still has a name to show and to
    // give the flag as its place name.
    const std::string label = (props.countryLabel ? props.countryLabel(pick.country) : pick.country.id) + " \u00B7 " +
                              (props.cityLabel ? props.cityLabel(pick.city) : pick.city.id);
    ui::WidgetList line;
    line.push_back(numberBadge(index + 1, highlighted));
    line.push_back(ui::SizedBox::create({.width = 10}));
    // Only a two-character flag value is treated as a country code, and it is passed on in lower
    // case, "DE" as "de". With an empty or longer value the row has no flag, and the label follows
    // the badge directly.
    if (pick.country.flag.size() == 2) {
      line.push_back(ServicePlaceFlag::create(
          {.countryCode = text::asciiLower(pick.country.flag), .placeName = label, .size = 22}));
      // This gap belongs to the flag and is added only with it; otherwise a row without a flag
      // would have a double gap after its badge.
      line.push_back(ui::SizedBox::create({.width = 8}));
    }
    // The label takes the width the other parts leave and ends in an ellipsis when it is too long,
    // so a long city name cannot push the role and the remove button out of the row.
    line.push_back(ui::Expanded::create({.child = ui::Text::create({.data = label,
                                                                    .style = style(KorvelPalette::white, 14, ui::FontWeight::w600),
                                                                    .softWrap = false,
                                                                    .maxLines = 1,
                                                                    .overflow = ui::TextOverflow::ellipsis})}));
    line.push_back(ui::SizedBox::create({.width = 8}));
    // The language goes along because upper-casing depends on it; the Turkish dotted i is the
    // familiar case.
    ui::WidgetPtr role = ui::Text::create({.data = upperCased(texts.tr(roleKey(index, props.ownedEntry)), language),
                                           .style = style(KorvelPalette::caption, 11, ui::FontWeight::w700),
                                           .softWrap = false,
                                           .maxLines = 1,
                                           .overflow = ui::TextOverflow::ellipsis});
    // At normal scales the role keeps its natural width and the label gives way. Above the limit
    // the enlarged role could crowd the row, so it becomes flexible and shares the free width with
    // the label, and scaleDown shrinks it only if it does not fit. A scale of exactly 1.15 still
    // uses the plain text.
    if (scale > kRoleShrinkScale) {
      role = ui::Flexible::create({.child = ui::FittedBox::create({.fit = ui::BoxFit::scaleDown, .child = std::move(role)})});
    }
    line.push_back(std::move(role));
    // The handlers copy the callback and the index instead of referring to this widget or the loop
    // variable, as they run long after build has returned.
    auto onRemove = props.onRemove;
    // The key carries the index, not the location, so after a removal the following rows take over
    // the keys of their predecessors: the row keyed 2 becomes the row keyed 1.
    line.push_back(ui::IconButton::create({.key = keyed(kRemoveKeyPrefix + std::to_string(index)),
                                           .icon = ui::Icons::close,
                                           .onPressed = [onRemove, index] {
                                             if (onRemove) onRemove(index);
                                           },
                                           .iconSize = 18,
                                           .size = 36,
                                           .color = KorvelPalette::muted,
                                           .tooltip = texts.tr("best_location_custom_remove"),
                                           .semanticLabel = texts.tr("best_location_custom_remove")}));
    auto onSelect = props.onSelect;
    // The detector wraps the whole container, so the padding and the label belong to the tap
    // target as well as the badge. The border is wider on the highlighted row, 1.5 against 1,
    // besides its change of colour.
    rows.push_back(ui::GestureDetector::create(
        {.key = keyed(kPickKeyPrefix + std::to_string(index)),
         .onTap = [onSelect, index] {
           if (onSelect) onSelect(index);
         },
         .child = ui::Container::create(
             {.padding = ui::EdgeInsets::fromLTRB(10, 4, 2, 4),
              .decoration = ui::BoxDecoration{.color = highlighted ? KorvelPalette::accent.withOpacity(0.18)
                                                                   : KorvelPalette::base.withOpacity(0.6),
                                              .border = ui::Border::all(ui::BorderSide{
                                                  .color = highlighted ? KorvelPalette::accent : ui::Color(0x22FFFFFF),
                                                  .width = highlighted ? 1.5 : 1}),
                                              .borderRadius = ui::BorderRadius::circular(12)},
              .margin = ui::EdgeInsets::only({.bottom = 6}),
              .child = ui::Row::create({.children = std::move(line)})})}));
  }

  // With 19 picks the button is still there; the twentieth removes it.
  if (count < kMaxPlanPicks) {
    auto onToggle = props.onToggleAdd;
    // The card's column stretches its children, which would make the button as wide as the card;
    // the alignment lets it keep its own width at the start side, which follows the reading
    // direction.
    rows.push_back(ui::Align::create(
        {.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
         .child = ui::TextButton::create(
             {.key = keyed(kAddKey),
              .onPressed = [onToggle] {
                if (onToggle) onToggle();
              },
              .style = {.foregroundColor = KorvelPalette::caption},
              .child = ui::Row::create(
                  {.mainAxisSize = ui::MainAxisSize::min,
                   .children = {ui::Icon::create({.icon = props.adding ? ui::Icons::close : ui::Icons::add,
                                                  .size = 18,
                                                  .color = KorvelPalette::caption}),
                                ui::SizedBox::create({.width = 6}),
                                ui::Text::create({.data = props.adding ? texts.tr("cancel") : texts.tr("best_location_plan_add"),
                                                  .style = style(KorvelPalette::caption, 14, ui::FontWeight::w600)})}})})}));
  }

  return ui::Container::create(
      {.key = keyed(kCardKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all(ui::BorderSide{.color = ui::Color(0x33FFFFFF), .width = 1}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(rows)})});
}

}  // namespace korvel::app
