/*
 * Builds the repeated pieces of the page's cards, so that colours, sizes and corners are set in
 * one place. The functions keep no state and never touch the page: they take values, move them
 * into widgets and return those. Optional keys are handled alike, with a missing key becoming a
 * null one, and named elements all get their key from elementKey.
 */
#include "app/pages/recurring_subscription/view/recurring_view_parts.h"

#include <utility>

#include "app/utils/dates/service_dates.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::recurring_page {

namespace ui = toolkit::ui;

// Keys compare by their string, so two siblings given the same name would clash; callers add an id
// where an element repeats.
ui::KeyRef elementKey(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The weight is passed on still optional, so leaving it out lets the text style decide, while a
// missing colour is filled in here.
ui::WidgetPtr line(std::string text, std::optional<ui::Color> color, std::optional<std::string> key,
                   std::optional<ui::FontWeight> weight, double size) {
  return ui::Text::create({.key = key ? elementKey(*key) : nullptr,
                           .data = std::move(text),
                           .style = ui::TextStyle{.color = color.value_or(kSecondary), .fontSize = size, .fontWeight = weight}});
}

std::string dateText(ui::BuildContext& context, const std::optional<time::MicroTime>& at) {
  if (!at) return "";
  return formatServiceDate(*at, serviceDateLocale(context));
}

// Takes the spec by value so that the label and the action can be moved into the button.
ui::WidgetPtr actionButton(ActionButtonSpec spec) {
  // Used for the filled form only; the outlined form below has its own pair of colours for text
  // and border and sets no background.
  const ui::Color tone = spec.destructive ? KorvelPalette::danger : KorvelPalette::accentFace;
  ui::ButtonStyle style = spec.filled
                              ? ui::ButtonStyle{.backgroundColor = tone, .foregroundColor = KorvelPalette::white}
                              : ui::ButtonStyle{.foregroundColor = spec.destructive ? kRed : KorvelPalette::accent,
                                                .borderColor = spec.destructive ? kRed : KorvelPalette::accent};
  // Set after the choice of colours, so both forms have the same shape and can stand side by side.
  style.cornerRadius = 10;
  style.minHeight = 40;
  // An empty key string means no key. The action is passed on even when empty, which is what
  // leaves the button disabled.
  ui::ButtonProps props{.key = spec.key.empty() ? nullptr : elementKey(spec.key),
                        .onPressed = std::move(spec.action),
                        .style = style,
                        .child = ui::Text::create({.data = std::move(spec.label),
                                                   .style = ui::TextStyle{.fontSize = 14, .fontWeight = ui::FontWeight::w600}})};
  // The flag is still valid here: only the label and the action were moved out of the spec.
  if (spec.filled) return ui::FilledButton::create(std::move(props));
  return ui::OutlinedButton::create(std::move(props));
}

// Highlighting changes the border's colour but not its width, so a card keeps its size when it
// turns on or off.
ui::WidgetPtr cardFrame(std::optional<std::string> key, ui::WidgetPtr child, bool highlighted) {
  return ui::Container::create(
      {.key = key ? elementKey(*key) : nullptr,
       .padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = kCardFace,
                                       .border = ui::Border::all({.color = highlighted ? KorvelPalette::accent : kCardBorder,
                                                                  .width = 1}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = std::move(child)});
}

// The tint is drawn at alpha 0x26, that is 38 of 255 or about 15 percent, so the card's face shows
// through. The alpha of the colour passed in is not used.
ui::WidgetPtr tintedPanel(std::optional<std::string> key, ui::Color tint, ui::WidgetPtr child) {
  return ui::Container::create({.key = key ? elementKey(*key) : nullptr,
                                .padding = ui::EdgeInsets::all(12),
                                .decoration = ui::BoxDecoration{.color = tint.withAlpha(0x26),
                                                                .borderRadius = ui::BorderRadius::circular(10)},
                                .child = std::move(child)});
}

}  // namespace korvel::app::recurring_page
