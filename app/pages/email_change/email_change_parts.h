#pragma once

// The controls the e-mail change page draws itself, each made from its arguments only: card
// texts in the app's font, info cards in three tones, the round step badge, the three-step
// progress row, the resend wait bar and the outlined pill button.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::email_change_parts {

// The accent of an info card: blue, red or green.
enum class CardTone { neutral, error, ok };

// A text in the app's font with line height 1.3.
toolkit::ui::WidgetPtr cardText(std::string text, toolkit::ui::Color color, double size,
                                toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                std::optional<toolkit::ui::TextAlign> align = std::nullopt,
                                toolkit::ui::KeyRef key = nullptr);
// An icon tile at the start and the text beside it, bordered in the tone's colour.
toolkit::ui::WidgetPtr infoCard(toolkit::ui::IconData icon, std::string text, CardTone tone,
                                toolkit::ui::KeyRef key = nullptr);
// A circle with a white icon: blue to violet, green when ok.
toolkit::ui::WidgetPtr badge(toolkit::ui::IconData icon, bool ok);
// One column per label: earlier steps filled with a check, the current one highlighted with
// its number, later ones dim; the lines between are coloured up to the current step.
toolkit::ui::WidgetPtr stepper(int current, std::vector<std::string> labels);
// A one-line text over a bar filled to the fraction (kept within 0 and 1).
toolkit::ui::WidgetPtr resendWait(std::string text, double fraction, toolkit::ui::KeyRef key = nullptr);
// An outlined button whose one-line text shrinks to fit.
toolkit::ui::WidgetPtr outlinePill(std::string text, std::function<void()> action, toolkit::ui::KeyRef key = nullptr);
// The code field's frame: a red outline while an error line is shown.
toolkit::ui::WidgetPtr codeFieldFrame(toolkit::ui::WidgetPtr field, bool error);

}  // namespace korvel::app::email_change_parts
