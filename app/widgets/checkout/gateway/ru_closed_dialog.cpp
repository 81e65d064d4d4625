/*
 * Asks the user what to do about a refused location: take one of the listed alternatives, keep the
 * closed one, or leave. The show function opens the dialog as a route, and each button closes that
 * route by popping a std::any, either a choice or an empty one. The future then translates the
 * popped value into an optional, so cancelling and tapping outside look the same to the caller.
 * Whether there are alternatives decides both the wording and how prominent the "anyway" button
 * is, and a flag from the caller decides whether the rows react.
 */
#include "app/widgets/checkout/gateway/ru_closed_dialog.h"

#include <any>
#include <limits>
#include <string>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Makes a callback that closes the dialog with the given value. The navigator is looked up now,
// while the context is at hand, and the value is copied into the callback; an empty std::any
// stands for no choice.
std::function<void()> closeWith(ui::BuildContext& context, std::any value) {
  ui::NavigatorState* navigator = &ui::Navigator::of(context);
  return [navigator, value] { navigator->pop(value); };
}

// One alternative: the round flag, the label with "location_ru_ok" under it, and a chevron
// when it can be chosen.
ui::WidgetPtr alternativeRow(ui::BuildContext& context, const RuClosedAlternative& alternative, bool selectable) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  // Resolved once for the screen's language and used twice, as the visible text and as the place
  // name given to the flag.
  const std::string label = alternative.label(texts.languageCode());
  ui::WidgetList cells;
  // The spacer belongs to the flag: without a flag code neither is added and the text starts at
  // the row's edge.
  if (!alternative.flag.empty()) {
    cells.push_back(ServicePlaceFlag::create({.countryCode = alternative.flag, .placeName = label, .size = 26}));
    cells.push_back(ui::SizedBox::create({.width = 12}));
  }
  ui::WidgetList lines{
      ui::Text::create({.data = label, .style = style(15, KorvelPalette::white, ui::FontWeight::w600)}),
      ui::SizedBox::create({.height = 2}),
      ui::Text::create({.data = texts.tr("location_ru_ok"), .style = style(12, KorvelPalette::caption)})};
  // Takes all the width the flag and chevron leave, which pushes the chevron to the far end and
  // makes long names wrap within the row.
  cells.push_back(ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                     .children = std::move(lines)})}));
  if (selectable) {
    // The chevron points in the reading direction, so right-to-left languages such as Arabic need
    // the left-pointing icon.
    cells.push_back(ui::Icon::create(
        {.icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight, .size = 20, .color = KorvelPalette::muted}));
  }
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::base,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .child = ui::Row::create({.children = std::move(cells)})});
  // Stays empty for a row that cannot be chosen, and the empty callback is what makes that row
  // inert. The row is still wrapped in pressable(), so both kinds share one layout.
  std::function<void()> choose;
  // The choice holds its own copy of the alternative, so the answer does not depend on the
  // dialog's props once the route has closed.
  if (selectable) choose = closeWith(context, std::any(RuClosedChoice{.alternative = alternative}));
  // The key sits on the outermost widget of the row and is built from the package id, for example
  // "ru-closed-alt-21". Two alternatives with the same package id would get equal keys among
  // siblings. The ring radius of 12 matches the corners of the face.
  return ui::Padding::create(
      {.key = keyOf(RuClosedDialog::kAlternativeKeyPrefix + alternative.packageId),
       .padding = ui::EdgeInsets::only({.bottom = 8}),
       .child = pressable({.onPressed = std::move(choose), .ringRadius = 12}, std::move(face))});
}

}  // namespace

// Fills one column from top to bottom, then wraps it in the card, the size limit and the notice
// report.
ui::WidgetPtr RuClosedDialog::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // This one flag drives both the explanatory text and the look of the "anyway" button, so the two
  // cannot disagree.
  const bool any = !props.answer.alternatives.empty();
  // Holds a RuClosedChoice with no alternative set, the same type a row pops, so the caller reads
  // both kinds of answer in one way.
  const std::any anyway = RuClosedChoice{.acceptClosed = true};

  ui::WidgetList children{
      ui::Text::create({.data = texts.tr("ru_closed_title"),
                        .style = style(20, KorvelPalette::white, ui::FontWeight::w700),
                        .textAlign = ui::TextAlign::center}),
      ui::SizedBox::create({.height = 10}),
      ui::Text::create({.data = texts.tr(any ? "ru_closed_text" : "ru_closed_text_none"),
                        .style = style(14, KorvelPalette::muted),
                        .textAlign = ui::TextAlign::center}),
      ui::SizedBox::create({.height = 16}),
  };
  // Rows keep the order of the answer and their number is not capped here; a long list is handled
  // by the scroll view around the column.
  for (const RuClosedAlternative& alternative : props.answer.alternatives) {
    children.push_back(alternativeRow(context, alternative, props.alternativesSelectable));
  }
  // Both branches use the same key and pop the same value, and differ just in weight: a link while
  // there are rows to prefer, a full button when buying anyway is the main way on.
  if (any) {
    children.push_back(ui::TextButton::create(
        {.key = keyOf(kAnywayKey),
         .onPressed = closeWith(context, anyway),
         .style = {.foregroundColor = KorvelPalette::accent},
         .child = ui::Text::create({.data = texts.tr("ru_closed_anyway"),
                                    .style = style(14, KorvelPalette::accent, ui::FontWeight::w600)
                                                 .copyWith({.decoration = ui::TextDecoration::underline})})}));
  } else {
    // The infinite width asks for all the room there is; the card's limit is what makes it finite.
    children.push_back(PrimaryTextButton::create({.key = keyOf(kAnywayKey),
                                                  .label = texts.tr("ru_closed_anyway"),
                                                  .onPressed = closeWith(context, anyway),
                                                  .width = std::numeric_limits<double>::infinity(),
                                                  .height = 48,
                                                  .fontSize = 15}));
  }
  // Pops an empty std::any, which reaches the caller as nullopt, just as a tap outside does.
  children.push_back(ui::TextButton::create(
      {.key = keyOf(kCancelKey),
       .onPressed = closeWith(context, std::any()),
       .style = {.foregroundColor = KorvelPalette::muted},
       .child = ui::Text::create({.data = texts.tr("cancel"), .style = style(14, KorvelPalette::muted)})}));

  // The scroll view is inside the decorated container, so the rounded background stays in place
  // while the content moves. The column takes its minimum height, which keeps the card as small as
  // its content.
  ui::WidgetPtr card = ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
       .child = ui::SingleChildScrollView::create(
           {.child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(20, 24, 20, 12),
                                          .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                       .children = std::move(children)})})})});
  // The identity is a fixed string, so it does not vary with the alternatives listed. The margin
  // of 24 is applied before the width limit: a screen 400 wide leaves a card of 352, while a
  // screen 1000 wide is held to 440.
  return NoticeImpression::create(
      {.key = props.key ? props.key : keyOf(kKey),
       .reason = RuClosedAnswer::kCode,
       .severity = "warning",
       .presentation = "dialog",
       .identity = "ru_closed_dialog",
       .child = ui::Center::create({.child = ui::Padding::create(
                                        {.padding = ui::EdgeInsets::all(24),
                                         .child = ui::ConstrainedBox::create(
                                             {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
                                              .child = std::move(card)})})})});
}

toolkit::async::Future<std::optional<RuClosedChoice>> showRuClosedDialog(ui::BuildContext& context, RuClosedAnswer answer,
                                                                         bool alternativesSelectable) {
  // The answer is moved into the builder, which keeps it for as long as the route may build, so
  // the caller's object can go away after this call.
  toolkit::async::Future<std::any> closed = ui::showDialog(
      context, {.builder = [answer = std::move(answer), alternativesSelectable](ui::BuildContext&) {
        // Copied rather than moved out, since the builder may run more than once and each run
        // needs the full answer.
        return RuClosedDialog::create({.answer = answer, .alternativesSelectable = alternativesSelectable});
      }});
  // A value that was popped becomes the choice; an empty one becomes nullopt.
  return closed.then([](const std::any& value) { return ui::routeResultAs<RuClosedChoice>(value); });
}

}  // namespace korvel::app
