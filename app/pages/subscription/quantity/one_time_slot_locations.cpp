/*
 * Draws the card of slots for a one-time order and opens the sheet that picks a place for one of
 * them. The card keeps no state: it draws the rows in its props and reports taps through `onPick`
 * and `onRemove` with the zero-based row index, so a change shows only once the owner builds it
 * with new rows. The sheet is independent of the card: it closes itself with the chosen place as
 * its route result, and the caller receives that as an optional.
 */
#include "app/pages/subscription/quantity/one_time_slot_locations.h"

#include <any>
#include <utility>

#include "app/pages/settings/change_location/picker/location_picker.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle textStyle(ui::Color colour, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = colour, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// The slot's number in a circle: filled for a place, outlined for an empty slot.
ui::WidgetPtr badge(int number, bool filled) {
  // An empty slot gets a fully transparent fill, so only the border and the number show. Both
  // forms are 24 by 24, which keeps the row texts aligned when a slot is filled.
  return ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = filled ? KorvelPalette::accent : ui::Color(0x00000000),
                                       .border = ui::Border::all({.color = KorvelPalette::accent, .width = 1.5}),
                                       .shape = ui::BoxShape::circle},
       .width = 24,
       .height = 24,
       .child = ui::Text::create({.data = std::to_string(number),
                                  .style = textStyle(filled ? KorvelPalette::white : KorvelPalette::accent, 12,
                                                     ui::FontWeight::w700)})});
}

}  // namespace

// Netherlands with Amsterdam gives "Netherlands · Amsterdam", while Singapore with Singapore gives
// just "Singapore".
std::string oneTimeSlotRowText(const OneTimeSlotRow& row) {
  if (!row.city.empty() && row.city != row.country) return row.country + " · " + row.city;
  return row.country;
}

ui::WidgetPtr OneTimeSlotLocations::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const OneTimeSlotLocationsProps& p = props;
  int picked = 0;
  // Fixed rows with a place count as well: of four rows with two fixed and one chosen here, the
  // title gets 3 picked of 4.
  for (const auto& slot : p.slotRows) picked += slot ? 1 : 0;
  ui::WidgetList children;
  children.push_back(ui::Text::create(
      {.data = texts.tr("one_time_slots_title",
                        {{"picked", std::to_string(picked)}, {"count", std::to_string(p.slotRows.size())}}),
       .style = textStyle(KorvelPalette::white, 15, ui::FontWeight::w600)}));
  children.push_back(ui::SizedBox::create({.height = 4}));
  children.push_back(ui::Text::create({.data = texts.tr("one_time_slots_hint"), .style = textStyle(KorvelPalette::muted, 12)}));
  for (int i = 0; i < static_cast<int>(p.slotRows.size()); ++i) {
    const std::optional<OneTimeSlotRow>& slot = p.slotRows[static_cast<std::size_t>(i)];
    // With `fixedCount` 2, rows 0 and 1 are locked and row 2 is the first editable one; 0 makes
    // them all editable.
    const bool editable = i >= p.fixedCount;
    ui::WidgetList row;
    // The badge counts from 1, while the keys and callbacks below use the index from 0.
    row.push_back(badge(i + 1, slot.has_value()));
    row.push_back(ui::SizedBox::create({.width = 10}));
    // A flag is drawn only for a two-character code; otherwise the text follows the badge
    // directly.
    if (slot && slot->flag.size() == 2) {
      row.push_back(ServicePlaceFlag::create({.countryCode = slot->flag, .placeName = slot->country, .size = 22}));
      row.push_back(ui::SizedBox::create({.width = 8}));
    }
    // Takes the width left over, which pushes the trailing icon to the edge and cuts a long name
    // with an ellipsis.
    row.push_back(ui::Expanded::create(
        {.child = ui::Text::create({.data = slot ? oneTimeSlotRowText(*slot) : texts.tr("one_time_slot_choose"),
                                    .style = textStyle(slot ? KorvelPalette::white : KorvelPalette::caption, 14),
                                    .maxLines = 1,
                                    .overflow = ui::TextOverflow::ellipsis})}));
    // An empty editable slot gets a plain icon, as the whole row is its tap target; a filled one
    // gets its own remove button. A fixed row matches neither branch and ends with its text.
    if (editable && !slot) {
      row.push_back(ui::Icon::create({.icon = AppIcons::addCircleOutline, .size = 20, .color = KorvelPalette::caption}));
    } else if (editable) {
      // Stays empty without an `onRemove`, though the button is still drawn. The callback and
      // index are captured by copy, because the tap comes long after this loop and possibly after
      // this widget is gone.
      std::function<void()> remove;
      if (p.onRemove) remove = [onRemove = p.onRemove, i] { onRemove(i); };
      row.push_back(ui::IconButton::create({.key = keyOf(kRemovePrefix + std::to_string(i)),
                                            .icon = ui::Icons::close,
                                            .onPressed = std::move(remove),
                                            .iconSize = 18,
                                            .size = 32,
                                            .color = KorvelPalette::muted,
                                            .tooltip = texts.tr("one_time_slot_remove")}));
    }
    // Set for filled editable rows too, so tapping one picks another place for it. Fixed rows get
    // an empty handler.
    std::function<void()> tap;
    if (editable && p.onPick) tap = [onPick = p.onPick, i] { onPick(i); };
    children.push_back(ui::SizedBox::create({.height = 8}));
    children.push_back(pressable({.onPressed = std::move(tap), .ringRadius = 10},
                                 ui::Padding::create({.key = keyOf(kRowPrefix + std::to_string(i)),
                                                      .padding = ui::EdgeInsets::symmetric({.horizontal = 4, .vertical = 6}),
                                                      .child = ui::Row::create({.children = std::move(row)})})));
  }
  return ui::Container::create(
      {.key = keyOf(kCardKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

toolkit::async::Future<std::optional<SlotPlaceChoice>> showSlotLocationPicker(
    ui::BuildContext& context, std::shared_ptr<const std::vector<VpnCountry>> countries, int slotIndex) {
  // The builder runs after this function may have returned, so it owns a share of the country list
  // instead of referring to the parameter.
  toolkit::async::Future<std::any> shown = ui::showModalBottomSheet(
      context,
      {.builder =
           [countries = std::move(countries), slotIndex](ui::BuildContext& inner) {
             const toolkit::l10n::Localizations& texts = ui::Localizations::of(inner);
             // Looked up from the sheet's own context; the close button and the picker both pop
             // through it.
             ui::NavigatorState* navigator = &ui::Navigator::of(inner);
             // 85% of the screen height, so 680 on a screen of 800. The fixed height gives the
             // expanding picker below a definite space to fill.
             const double height = ui::MediaQuery::of(inner).size.height * 0.85;
             // The title shows the same number as the card's badge: `slotIndex` 2 reads as 3. The
             // close button pops without a value, which ends up as no choice.
             ui::WidgetPtr head = ui::Row::create(
                 {.children = {ui::Expanded::create({.child = ui::Text::create(
                                                         {.data = texts.tr("one_time_slot_picker_title",
                                                                           {{"n", std::to_string(slotIndex + 1)}}),
                                                          .style = textStyle(KorvelPalette::white, 17, ui::FontWeight::w600)})}),
                               ui::IconButton::create({.key = keyOf(kSlotPickerCloseKey),
                                                       .icon = ui::Icons::close,
                                                       .onPressed = [navigator] { navigator->pop(); },
                                                       .color = KorvelPalette::white,
                                                       .tooltip = texts.tr("close")})}});
             // The list is shared with the picker, not moved into it, since the builder can run
             // again for the same sheet.
             ui::WidgetPtr picker = LocationPicker::create(
                 {.countries = countries, .onPick = [navigator](const VpnCountry& country, const VpnCity& city) {
                    // The type put into the `std::any` has to stay the one that is read back at
                    // the end of this function.
                    navigator->pop(std::any(SlotPlaceChoice{.city = city, .country = country}));
                  }});
             return ui::SafeArea::create(
                 {.child = ui::SizedBox::create(
                      {.key = keyOf(kSlotPickerKey),
                       .height = height,
                       .child = ui::Padding::create(
                           {.padding = ui::EdgeInsets::fromLTRB(16, 12, 16, 0),
                            .child = ui::Column::create(
                                {.children = {head, ui::SizedBox::create({.height = 8}),
                                              ui::Expanded::create({.child = std::move(picker)})}})})})});
           },
       .isScrollControlled = true,
       .backgroundColor = KorvelPalette::darkSurface,
       .topCornerRadius = 24});
  // Turns the untyped route result into the optional place; a sheet closed without a pick gives
  // none.
  return shown.then([](const std::any& result) { return ui::routeResultAs<SlotPlaceChoice>(result); });
}

}  // namespace korvel::app
