#include "app/widgets/checkout/trial/trial_buttons.h"

#include <limits>
#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::WidgetPtr fullWidth(double height, ui::WidgetPtr child) {
  return ui::SizedBox::create({.width = std::numeric_limits<double>::infinity(), .height = height, .child = std::move(child)});
}

ui::WidgetPtr buttonLabel(std::string label, ui::Color color, double size) {
  return ui::Text::create({.data = std::move(label),
                           .style = partText(color, size, ui::FontWeight::w600),
                           .textAlign = ui::TextAlign::center,
                           .maxLines = 2,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

ui::WidgetPtr trialPrimaryButton(const std::string& key, std::string label, std::function<void()> onPressed) {
  return fullWidth(52, ui::FilledButton::create(
                           {.key = ui::ValueKey<std::string>::make(key),
                            .onPressed = std::move(onPressed),
                            .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                                     .foregroundColor = KorvelPalette::white,
                                                     .cornerRadius = 14,
                                                     .minWidth = 0,
                                                     .minHeight = 52},
                            .child = buttonLabel(std::move(label), KorvelPalette::white, 16)}));
}

ui::WidgetPtr trialOutlinedChoice(const std::string& key, std::string label, std::function<void()> onPressed,
                                  ui::Color textColor, ui::Color borderColor) {
  return fullWidth(48, ui::OutlinedButton::create(
                           {.key = ui::ValueKey<std::string>::make(key),
                            .onPressed = std::move(onPressed),
                            .style = ui::ButtonStyle{.foregroundColor = textColor,
                                                     .borderColor = borderColor,
                                                     .cornerRadius = 14,
                                                     .minWidth = 0,
                                                     .minHeight = 48},
                            .child = buttonLabel(std::move(label), textColor, 15)}));
}

}  // namespace korvel::app
