/*
 * Turns plain arguments into freshly created toolkit widgets and keeps no state between calls, so
 * a page calls these functions again whenever it builds. The pieces share two helpers: style gives
 * their texts one font family, and sharingKey turns a name into a widget key, or into none for an
 * empty name. Strings, callbacks and child lists taken by value are moved into the new tree. The
 * keyed pieces put their key on the outermost widget, except smallSpinner, which puts it on the
 * indicator inside its alignment.
 */
#include "app/pages/settings/sharing/elements/sharing_elements.h"

#include <limits>
#include <utility>

#include "app/pages/share/accept_share_page.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Keeps the font family in one place, so callers choose just size, colour and weight. The default
// weight serves emptyBlock; the other pieces name theirs, from w400 for hints to w700 for titles.
ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

}  // namespace

// An empty name gives a null key instead of a key holding "". Otherwise two unnamed siblings, such
// as two hints in one list, would carry equal keys and could not be told apart by them. This is
// what lets hintText and smallSpinner default their key to an empty string.
ui::KeyRef sharingKey(std::string name) {
  if (name.empty()) return nullptr;
  return ui::ValueKey<std::string>::make(std::move(name));
}

// Equal width and height keep the shape a true circle whatever the text is. The text itself is not
// shown: avatarLetter reduces it to a single character, which the centre alignment places in the
// middle.
ui::WidgetPtr sharingAvatar(const std::string& text) {
  return ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.gradient = ui::Gradient(ui::LinearGradient{.begin = ui::Alignment::topLeft,
                                                                                   .end = ui::Alignment::bottomRight,
                                                                                   .colors = {KorvelPalette::accent,
                                                                                              ui::Color(0xFF7B5CFF)}}),
                                       .shape = ui::BoxShape::circle},
       .width = 38,
       .height = 38,
       .child = ui::Text::create({.data = AcceptSharePage::avatarLetter(text), .style = style(16, KorvelPalette::white, ui::FontWeight::w700)})});
}

// One colour serves both parts: the text takes it in full and the background takes it at alpha
// 0x2E, which is 46 of 255 or about 18 percent, so the label stays readable on its own tint. The
// radius of 999 is far more than half the pill's height, which makes the ends fully round at this
// text size.
ui::WidgetPtr statusPill(std::string text, ui::Color color) {
  return ui::Container::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 9, .vertical = 4}),
                                .decoration = ui::BoxDecoration{.color = color.withAlpha(0x2E),
                                                                .borderRadius = ui::BorderRadius::circular(999)},
                                .child = ui::Text::create({.data = std::move(text),
                                                           .style = style(10.5, color, ui::FontWeight::w700),
                                                           .maxLines = 1})});
}

// The props come by value so that key, callback and label can each be moved out once. An empty
// onPressed both disables the button and dims it, so a caller needs no separate flag for the
// disabled look.
ui::WidgetPtr smallButton(SmallButtonProps button) {
  const ui::Color color = button.danger ? sharing_colors::red : KorvelPalette::accent;
  // Settled before the widget is built, because the callback is moved away below and a moved-from
  // std::function can no longer tell whether the button was enabled.
  const ui::Color shown = button.onPressed ? color : color.withOpacity(0.45);
  return ui::OutlinedButton::create(
      {.key = sharingKey(std::move(button.key)),
       .onPressed = std::move(button.onPressed),
       .style = {.foregroundColor = shown,
                 .borderColor = shown.withOpacity(0.7),
                 .cornerRadius = 10,
                 .padding = ui::EdgeInsets::symmetric({.horizontal = 14}),
                 .minHeight = 36},
       .child = ui::Text::create({.data = std::move(button.label), .style = style(13, shown, ui::FontWeight::w600), .maxLines = 1})});
}

// The inner row takes its minimum width so that icon and label stay together as one group instead
// of spreading over the button. The label is Flexible because a plain text in a row would keep its
// natural width and overflow; this way a long translation shrinks to the space left and ends in an
// ellipsis.
ui::WidgetPtr wideButton(ui::IconData icon, std::string key, std::string label, std::function<void()> onPressed) {
  // The infinite minimum width asks for all the width the parent allows, so the button belongs in
  // a parent with a bounded width, such as a column in a vertical list.
  return ui::OutlinedButton::create(
      {.key = sharingKey(std::move(key)),
       .onPressed = std::move(onPressed),
       .style = {.foregroundColor = KorvelPalette::accent,
                 .borderColor = KorvelPalette::accent.withOpacity(0.7),
                 .cornerRadius = 14,
                 .minWidth = std::numeric_limits<double>::infinity(),
                 .minHeight = 52},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {ui::Icon::create({.icon = icon, .size = 20, .color = KorvelPalette::accent}),
                                              ui::SizedBox::create({.width = 10}),
                                              ui::Flexible::create({.child = ui::Text::create(
                                                                        {.data = std::move(label),
                                                                         .style = style(15, KorvelPalette::accent, ui::FontWeight::w600),
                                                                         .maxLines = 1,
                                                                         .overflow = ui::TextOverflow::ellipsis})})}})});
}

// The text has no line limit, so a long translation wraps, and textAlign centres the wrapped lines
// under the icon. The 28 px above and below set the block apart without the caller adding gaps.
ui::WidgetPtr emptyBlock(ui::IconData icon, std::string text, std::string key) {
  return ui::Padding::create(
      {.key = sharingKey(std::move(key)),
       .padding = ui::EdgeInsets::symmetric({.vertical = 28}),
       .child = ui::Column::create({.children = {ui::Icon::create({.icon = icon, .size = 48, .color = KorvelPalette::muted}),
                                                 vgap(12),
                                                 ui::Text::create({.data = std::move(text),
                                                                   .style = style(14, KorvelPalette::muted),
                                                                   .textAlign = ui::TextAlign::center})}})});
}

// Tints like statusPill but more faintly: alpha 0x24 is 36 of 255, about 14 percent. The message
// may be a failure text of any length, so no line limit is set and it wraps in the box.
ui::WidgetPtr noteBox(std::string text, ui::Color color, std::string key, double fontSize) {
  return ui::Container::create({.key = sharingKey(std::move(key)),
                                .padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12}),
                                .decoration = ui::BoxDecoration{.color = color.withAlpha(0x24),
                                                                .borderRadius = ui::BorderRadius::circular(12)},
                                .child = ui::Text::create({.data = std::move(text),
                                                           .style = style(fontSize, color, ui::FontWeight::w600),
                                                           .textAlign = ui::TextAlign::center})});
}

// The padding is larger above than below, 8 against 6, so a title reads as belonging to what
// follows it.
ui::WidgetPtr sectionTitle(std::string text) {
  return ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 8, .bottom = 6}),
                              .child = ui::Text::create({.data = std::move(text),
                                                         .style = style(15, KorvelPalette::white, ui::FontWeight::w700)})});
}

// Carries its own 8 px of space below, so the editor or card that follows needs no extra gap.
ui::WidgetPtr hintText(std::string text, std::string key) {
  return ui::Padding::create({.key = sharingKey(std::move(key)),
                              .padding = ui::EdgeInsets::only({.bottom = 8}),
                              .child = ui::Text::create({.data = std::move(text), .style = style(12.5, KorvelPalette::muted, ui::FontWeight::w400)})});
}

// The stretch alignment gives each child the card's full inner width, which rows with an Expanded
// part rely on to fill the card. The bottom margin is part of the card, so cards can be put in a
// list one after another with no gaps between them. The border's alpha 0x33 is 51 of 255, exactly
// 20 percent.
ui::WidgetPtr sharingCard(std::string key, ui::WidgetList children) {
  return ui::Container::create(
      {.key = sharingKey(std::move(key)),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = sharing_colors::card,
                                       .border = ui::Border::all({.color = KorvelPalette::muted.withAlpha(0x33)}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .margin = ui::EdgeInsets::only({.bottom = 10}),
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
}

// The alignment is needed in a stretching column such as sharingCard's: without it the indicator
// would be forced to the full width instead of keeping its size of 22. centerStart follows the
// reading direction, so the spinner sits on the right in right-to-left languages.
ui::WidgetPtr smallSpinner(std::string key) {
  return ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                            .child = ui::CircularProgressIndicator::create(
                                {.key = sharingKey(std::move(key)), .color = KorvelPalette::accent, .strokeWidth = 2.5, .size = 22})});
}

// Sets the height alone and leaves the width to the parent, so it works as a spacer in columns and
// vertical lists.
ui::WidgetPtr vgap(double height) { return ui::SizedBox::create({.height = height}); }

}  // namespace korvel::app
