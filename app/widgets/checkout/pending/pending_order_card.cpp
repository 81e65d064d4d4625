/*
 * Turns the summary of an unpaid order into a bordered card with a translated heading, an optional
 * failure note, location rows and route rows. The build collects the children from top to bottom
 * in one list, and two helpers make the rows, numbering their keys by position. The details flag
 * is consulted twice, for the change button in the heading and for the location rows, because the
 * failure note goes between them. Route rows do not depend on that flag.
 */
#include "app/widgets/checkout/pending/pending_order_card.h"

#include <string>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Shared by the flag and the globe, so the labels of all location rows start at the same distance
// from the edge.
constexpr double kFlagSide = 22;
constexpr ui::Color kNoteColour{0xFFFFC46B};

ui::KeyRef keyNamed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The index becomes the end of the key, so a key names a position in the list and not a particular
// location.
ui::WidgetPtr locationRow(const PendingOrderLocationRow& row, std::size_t index) {
  ui::WidgetPtr mark;
  // Only the length is tested, not whether the characters are letters. "DE" passes and is lowered
  // to "de", while an empty string leads to the globe.
  if (row.flag.size() == 2) {
    mark = ServicePlaceFlag::create({.countryCode = text::asciiLower(row.flag), .placeName = row.label, .size = kFlagSide});
  } else {
    mark = ui::Icon::create({.icon = AppIcons::globe, .size = kFlagSide, .color = KorvelPalette::muted});
  }
  // The mark is moved into the row, so it must not be used after this. The label takes the
  // remaining width and is cut with an ellipsis.
  return ui::Padding::create(
      {.key = keyNamed(PendingOrderCard::kLocationKeyPrefix + std::to_string(index)),
       .padding = ui::EdgeInsets::only({.top = 8}),
       .child = ui::Row::create({.children = {std::move(mark), ui::SizedBox::create({.width = 10}),
                                              ui::Expanded::create({.child = ui::Text::create(
                                                                        {.data = row.label,
                                                                         .style = style(14, KorvelPalette::white),
                                                                         .softWrap = false,
                                                                         .maxLines = 1,
                                                                         .overflow = ui::TextOverflow::ellipsis})})}})});
}

// Unlike a location label, the text has no line limit and may wrap. The start alignment then keeps
// the icon beside the first line instead of the middle of the block.
ui::WidgetPtr routeRow(const std::string& line, std::size_t index) {
  return ui::Padding::create(
      {.key = keyNamed(PendingOrderCard::kRouteKeyPrefix + std::to_string(index)),
       .padding = ui::EdgeInsets::only({.top = 8}),
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = AppIcons::alternateRoute, .size = 18, .color = KorvelPalette::caption}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Expanded::create({.child = ui::Text::create({.data = line, .style = style(13, KorvelPalette::caption)})})}})});
}

}  // namespace

ui::WidgetPtr PendingOrderCard::build(ui::BuildContext& context) const {
  // Texts are looked up on every build through the context, so the card stores no translated
  // strings of its own.
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList heading{
      ui::Text::create({.data = texts.tr("pending_order_card_title", {{"id", props.summary.invoiceId}}),
                        .style = style(16, KorvelPalette::white, ui::FontWeight::w700)}),
      ui::SizedBox::create({.height = 4}),
      ui::Text::create({.data = texts.tr("pending_order_card_hint"), .style = style(13, KorvelPalette::muted)})};
  // The expanded heading takes the width the button leaves, which pushes the button to the far end
  // and lets long heading texts wrap beside it.
  ui::WidgetList head{ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                         .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                         .children = std::move(heading)})})};
  if (props.showDetails) {
    head.push_back(ui::SizedBox::create({.width = 8}));
    // The callback is handed to the button as it came, including an empty one when the caller set
    // none.
    head.push_back(TriplyTextButton::create(
        {.key = keyNamed(kChangeKey), .label = texts.tr("pending_order_card_change"), .onPressed = props.onChange}));
  }
  ui::WidgetList children{ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(head)})};
  if (props.lastFailure) {
    // Two things must be there for a note: a failure, and a message key for it. The key is a
    // translation key, so it goes through the lookup before it is shown. Without one the gap is
    // left out too.
    if (std::optional<std::string> note = props.lastFailure->recoveryMessageKey()) {
      children.push_back(ui::SizedBox::create({.height = 8}));
      children.push_back(ui::Text::create({.key = keyNamed(kRecoveryNoteKey), .data = texts.tr(*note), .style = style(13, kNoteColour)}));
    }
  }
  if (props.showDetails) {
    for (std::size_t i = 0; i < props.summary.locationRows.size(); ++i) {
      children.push_back(locationRow(props.summary.locationRows[i], i));
    }
  }
  // Runs with or without details. An empty list adds nothing, since each row carries its own space
  // above it.
  for (std::size_t i = 0; i < props.summary.splitLines.size(); ++i) children.push_back(routeRow(props.summary.splitLines[i], i));
  // A key given by the caller replaces the default one, so a lookup by the default key then does
  // not find this card. Stretching gives the rows the full inner width, which their expanded texts
  // fill.
  return ui::Container::create(
      {.key = props.key ? props.key : keyNamed(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::accent.withOpacity(0.5), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

}  // namespace korvel::app
