#pragma once

// The buttons of the trial screens: the filled full-width primary button
// (trialPrimaryButton, 52 high) and the outlined full-width choice (trialOutlinedChoice, 48
// high) in a text and border colour.
//
//   trialPrimaryButton("trial-offer-primary", tr("store_try_free"), onPrimary)
//   trialOutlinedChoice("trial-offer-defer", tr("trial_welcome_later"), onLater, KorvelPalette::muted, border)

#include <functional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr trialPrimaryButton(const std::string& key, std::string label, std::function<void()> onPressed);
toolkit::ui::WidgetPtr trialOutlinedChoice(const std::string& key, std::string label, std::function<void()> onPressed,
                                           toolkit::ui::Color textColor, toolkit::ui::Color borderColor);

}  // namespace korvel::app
