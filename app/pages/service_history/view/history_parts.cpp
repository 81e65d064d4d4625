/*
 * Builds the small pieces from which the service history page is assembled: styled text, a group
 * header, a centred full-page message and an icon line. The three build methods turn the widget's
 * props into a fresh tree and keep no state, so a change on screen needs new props from the page.
 * Single-style texts of the header and the line go through historyText, while the message styles
 * its own centred texts. The message is also the one piece here that can carry an action, which it
 * hands unchanged to its button.
 */
#include "app/pages/service_history/view/history_parts.h"

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Takes the string by value and moves it into the widget, so a caller can pass a temporary or a
// props field without a second copy here. The font family is fixed; size, colour, weight and line
// limit are the caller's choice.
ui::WidgetPtr historyText(std::string value, double size, ui::Color color, ui::FontWeight weight,
                          std::optional<int> maxLines) {
  // The ellipsis is tied to the line limit. With maxLines 1 a long group title ends in an
  // ellipsis; with no limit, as for the page's intro, overflow stays unset and the text may run
  // over several lines.
  return ui::Text::create({.data = std::move(value),
                           .style = ui::TextStyle{.color = color,
                                                  .fontFamily = KorvelPalette::kFontFamily,
                                                  .fontSize = size,
                                                  .fontWeight = weight},
                           .maxLines = maxLines,
                           .overflow = maxLines ? std::optional<ui::TextOverflow>(ui::TextOverflow::ellipsis)
                                                : std::nullopt});
}

// The title is the flexible part of the row, and the dot, the gaps and the badge keep their own
// widths. A long title is therefore cut to one line instead of pushing the count out of the row.
ui::WidgetPtr HistoryGroupHeader::build(ui::BuildContext&) const {
  // In a width of 300 the side padding leaves 292, and the dot with its two gaps takes 8 + 8 + 8 =
  // 24. The title can use the remaining 268 less the badge. The larger top padding, 18 against 8,
  // ties the header to the cards below it.
  return ui::Padding::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(4, 18, 4, 8)),
      .child = ui::Row::create({.children = {
                                    ui::Container::create({.decoration = ui::BoxDecoration{.color = props.color,
                                                                                           .shape = ui::BoxShape::circle},
                                                           .width = 8,
                                                           .height = 8}),
                                    ui::SizedBox::create({.width = 8}),
                                    ui::Flexible::create({.child = historyText(props.title, 15, KorvelPalette::white,
                                                                               ui::FontWeight::w700, 1)}),
                                    ui::SizedBox::create({.width = 8}),
                                    ui::Container::create({
                                        .padding = ui::EdgeInsetsGeometry(
                                            ui::EdgeInsets::symmetric({.horizontal = 7, .vertical = 2})),
                                        .decoration = ui::BoxDecoration{.color = props.color.withOpacity(0.18),
                                                                        .borderRadius = ui::BorderRadiusGeometry(
                                                                            ui::BorderRadius::circular(8))},
                                        .child = historyText(std::to_string(props.count), 12, props.color,
                                                             ui::FontWeight::w700),
                                    }),
                                }}),
  });
}

// Used for both the error and the empty panel of the page; which one it is depends on the props
// alone.
ui::WidgetPtr HistoryStateMessage::build(ui::BuildContext&) const {
  // The children are collected in a local list because the button is added conditionally
  // afterwards. Title and body use Text directly, since historyText has no parameter for the
  // centred alignment they need.
  ui::WidgetList children = {
      ui::Container::create({.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                             .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                                             .shape = ui::BoxShape::circle},
                             .width = 72,
                             .height = 72,
                             .child = ui::Icon::create({.icon = props.icon, .size = 34, .color = KorvelPalette::caption})}),
      ui::SizedBox::create({.height = 16}),
      ui::Text::create({.data = props.title,
                        .style = ui::TextStyle{.color = KorvelPalette::white,
                                               .fontFamily = KorvelPalette::kFontFamily,
                                               .fontSize = 18,
                                               .fontWeight = ui::FontWeight::w700},
                        .textAlign = ui::TextAlign::center}),
      ui::SizedBox::create({.height = 8}),
      ui::Text::create({.data = props.body,
                        .style = ui::TextStyle{.color = KorvelPalette::muted,
                                               .fontFamily = KorvelPalette::kFontFamily,
                                               .fontSize = 14},
                        .textAlign = ui::TextAlign::center}),
  };
  // A label without a callback, or a callback without a label, gives no button. This check is also
  // what permits dereferencing buttonLabel below. The empty panel passes neither and ends with its
  // body text.
  if (props.buttonLabel && props.onPressed) {
    children.push_back(ui::SizedBox::create({.height = 20}));
    // Icon and label set no colour of their own, leaving it to the button's foregroundColor. The
    // row shrinks to its content, so the button does not claim the full width.
    children.push_back(ui::OutlinedButton::create(
        {.key = props.buttonKey,
         .onPressed = props.onPressed,
         .style = {.foregroundColor = KorvelPalette::caption, .borderColor = KorvelPalette::caption.withOpacity(0.6)},
         .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .children = {ui::Icon::create({.icon = ui::Icons::refresh, .size = 18}),
                                                ui::SizedBox::create({.width = 8}),
                                                ui::Text::create({.data = *props.buttonLabel})}})}));
  }
  // The column takes just the height of its children, as it stands inside a scrolling list where
  // there is no fixed height to fill.
  return ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 24, .vertical = 48})),
                              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                           .crossAxisAlignment = ui::CrossAxisAlignment::center,
                                                           .children = std::move(children)})});
}

// No line limit is passed, so a long reason wraps and stays readable in full. In a width of 300
// the text gets 300 - 16 - 8 = 276, and the start alignment keeps the icon beside the first line.
ui::WidgetPtr HistoryLine::build(ui::BuildContext&) const {
  return ui::Padding::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 4})),
      .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                .children = {ui::Icon::create({.icon = props.icon, .size = 16, .color = props.color}),
                                             ui::SizedBox::create({.width = 8}),
                                             ui::Expanded::create({.child = historyText(props.text, 13, props.color)})}}),
  });
}

}  // namespace korvel::app
